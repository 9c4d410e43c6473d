#include "win32/sim/sim_core.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include "common/ascii_case.h"

namespace win32sim {
namespace {

struct ScheduledAction {
    uint64_t due;
    uint64_t sequence;
    std::function<void()> action;
};

struct ActiveFault {
    Fault fault;
    bool started = false;
    bool reported = false;  // by take_faults_never_struck
    uint64_t started_at = 0;
};

// Every operation a fault may name: the faultable calls of the machine's parts, as each
// declares its own. Function-local, so that declarations in any file's statics find it made.
std::set<std::string>& fault_operations() {
    static std::set<std::string> names;
    return names;
}

struct Core {
    std::vector<std::function<void()>> reset_parts;
    std::vector<std::function<void(DWORD)>> exit_listeners;
    size_t permanent_exit_listeners = 0;  // those registered before the first reset
    bool reset_once = false;
    uint64_t clock = 0;
    uint64_t next_sequence = 0;
    std::vector<ScheduledAction> pending;
    std::vector<std::string> events;
    std::vector<std::string> product_events;
    std::vector<ActiveFault> faults;
    std::vector<Fault> never_struck;  // of the machines before the last reset
    bool log_calls = false;
    std::vector<FaultableCall> calls;
};

// Function-local so that parts may register from static initialisers in any order.
Core& core() {
    static Core instance;
    return instance;
}

bool same_target_text(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ascii_same_nocase(a.data(), b.data(), a.size());
}

}  // namespace

void on_reset(std::function<void()> reset_part) {
    core().reset_parts.push_back(std::move(reset_part));
}

void reset() {
    Core& c = core();
    c.clock = 0;
    c.next_sequence = 0;
    c.pending.clear();
    c.events.clear();
    c.product_events.clear();
    for (const ActiveFault& active : c.faults) {
        if (!active.started && !active.reported) {
            c.never_struck.push_back(active.fault);
        }
    }
    c.faults.clear();
    c.log_calls = false;
    c.calls.clear();
    if (!c.reset_once) {
        c.reset_once = true;
        c.permanent_exit_listeners = c.exit_listeners.size();
    }
    c.exit_listeners.resize(c.permanent_exit_listeners);
    for (auto& part : c.reset_parts) {
        part();
    }
}

uint64_t now_ms() {
    return core().clock;
}

void schedule(uint64_t delay_ms, std::function<void()> action) {
    Core& c = core();
    c.pending.push_back({c.clock + delay_ms, c.next_sequence++, std::move(action)});
}

namespace {

// The earliest pending action, or end().
std::vector<ScheduledAction>::iterator next_action(Core& c) {
    return std::min_element(c.pending.begin(), c.pending.end(),
                            [](const ScheduledAction& a, const ScheduledAction& b) {
                                return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
                            });
}

// Runs the next action due by `target`; false when there is none.
bool run_next(Core& c, uint64_t target) {
    auto next = next_action(c);
    if (next == c.pending.end() || next->due > target) {
        return false;
    }
    ScheduledAction due = std::move(*next);
    c.pending.erase(next);
    c.clock = std::max(c.clock, due.due);
    due.action();
    return true;
}

}  // namespace

void advance(uint64_t ms) {
    Core& c = core();
    const uint64_t target = c.clock + ms;
    while (run_next(c, target)) {
    }
    c.clock = std::max(c.clock, target);
}

bool advance_until(uint64_t ms, const std::function<bool()>& done) {
    Core& c = core();
    if (done()) {
        return true;
    }
    const uint64_t target = c.clock + ms;
    while (run_next(c, target)) {
        if (done()) {
            return true;
        }
    }
    c.clock = std::max(c.clock, target);
    return done();
}

size_t pending_actions() {
    return core().pending.size();
}

void record(const std::string& event) {
    record(event, event);
}
void record(const std::string& event, const std::string& seen) {
    core().events.push_back(event);
    core().product_events.push_back(seen);
}
void record_bookkeeping(const std::string& event) {
    core().events.push_back(event);
}
const std::vector<std::string>& transcript() {
    return core().events;
}
const std::vector<std::string>& product_transcript() {
    return core().product_events;
}
void clear_transcript() {
    core().events.clear();
    core().product_events.clear();
}

FaultOperation::FaultOperation(const char* name) : name_(name) {
    fault_operations().insert(name);
}

std::vector<std::string> fault_operation_names() {
    return {fault_operations().begin(), fault_operations().end()};
}

void add_fault(const Fault& fault) {
    if (fault_operations().count(fault.operation) == 0) {
        throw std::invalid_argument("no faultable operation is called \"" + fault.operation + "\"");
    }
    core().faults.push_back({fault, false, false, 0});
}

std::vector<Fault> take_faults_never_struck() {
    Core& c = core();
    std::vector<Fault> out = std::move(c.never_struck);
    c.never_struck.clear();
    for (ActiveFault& active : c.faults) {
        if (!active.started && !active.reported) {
            out.push_back(active.fault);
            active.reported = true;
        }
    }
    return out;
}

namespace {

// The fault that strikes this call, if any, with its countdowns moved on.
std::optional<Fault> strike(const char* operation, const std::string& target, long long index) {
    Core& c = core();
    if (c.log_calls) {
        c.calls.push_back({operation, target, index});
    }
    auto& faults = c.faults;
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        Fault& f = it->fault;
        if (f.operation != operation) {
            continue;
        }
        if (!f.target.empty() && !same_target_text(f.target, target)) {
            continue;
        }
        if (f.index >= 0 && f.index != index) {
            continue;
        }
        if (it->started && f.for_ms != 0 && c.clock >= it->started_at + f.for_ms) {
            faults.erase(it);
            const bool logging = c.log_calls;
            c.log_calls = false;  // the same call, asked again
            auto struck = strike(operation, target, index);
            c.log_calls = logging;
            return struck;
        }
        if (!it->started && f.skip > 0) {
            --f.skip;
            continue;
        }
        if (!it->started) {
            it->started = true;
            it->started_at = c.clock;
        }
        Fault struck = f;
        if (!f.persistent && f.for_ms == 0 && --f.times <= 0) {
            faults.erase(it);
        }
        return struck;
    }
    return std::nullopt;
}

}  // namespace

void set_call_log(bool on) {
    core().log_calls = on;
}

const std::vector<FaultableCall>& faultable_calls() {
    return core().calls;
}

DWORD check_fault(const FaultOperation& operation, const std::string& target) {
    return check_fault(operation, target, -1);
}

DWORD check_fault(const FaultOperation& operation, const std::string& target, long long index) {
    auto struck = strike(operation.name(), target, index);
    return struck ? struck->error : 0;
}

bool fault_strikes(const FaultOperation& operation, const std::string& target) {
    return strike(operation.name(), target, -1).has_value();
}

void on_process_exit(std::function<void(DWORD process_id)> listener) {
    core().exit_listeners.push_back(std::move(listener));
}

void notify_process_exit(DWORD process_id) {
    // A copy, as a listener may register another.
    const auto listeners = core().exit_listeners;
    for (const auto& listener : listeners) {
        listener(process_id);
    }
}

}  // namespace win32sim
