#include "win32/sim/sim_core.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

namespace win32sim {
namespace {

struct ScheduledAction {
    uint64_t due;
    uint64_t sequence;
    std::function<void()> action;
};

struct Core {
    std::vector<std::function<void()>> reset_parts;
    std::vector<std::function<void(DWORD)>> exit_listeners;
    uint64_t clock = 0;
    uint64_t next_sequence = 0;
    std::vector<ScheduledAction> pending;
    std::vector<std::string> events;
    std::vector<Fault> faults;
};

// Function-local so that parts may register from static initialisers in any order.
Core& core() {
    static Core instance;
    return instance;
}

bool same_text(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

void on_reset(std::function<void()> reset_part) { core().reset_parts.push_back(std::move(reset_part)); }

void reset() {
    Core& c = core();
    c.clock = 0;
    c.next_sequence = 0;
    c.pending.clear();
    c.events.clear();
    c.faults.clear();
    for (auto& part : c.reset_parts) part();
}

uint64_t now_ms() { return core().clock; }

void schedule(uint64_t delay_ms, std::function<void()> action) {
    Core& c = core();
    c.pending.push_back({c.clock + delay_ms, c.next_sequence++, std::move(action)});
}

void advance(uint64_t ms) {
    Core& c = core();
    const uint64_t target = c.clock + ms;
    for (;;) {
        auto next = std::min_element(c.pending.begin(), c.pending.end(),
                                     [](const ScheduledAction& a, const ScheduledAction& b) {
                                         return a.due != b.due ? a.due < b.due
                                                               : a.sequence < b.sequence;
                                     });
        if (next == c.pending.end() || next->due > target) break;
        ScheduledAction due = std::move(*next);
        c.pending.erase(next);
        c.clock = std::max(c.clock, due.due);
        due.action();
    }
    c.clock = target;
}

void record(const std::string& event) { core().events.push_back(event); }
const std::vector<std::string>& transcript() { return core().events; }
void clear_transcript() { core().events.clear(); }

void add_fault(const Fault& fault) { core().faults.push_back(fault); }

DWORD check_fault(const char* operation, const std::string& target) {
    auto& faults = core().faults;
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->operation != operation) continue;
        if (!it->target.empty() && !same_text(it->target, target)) continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        DWORD error = it->error;
        if (!it->persistent) faults.erase(it);
        return error;
    }
    return 0;
}

void on_process_exit(std::function<void(DWORD process_id)> listener) {
    core().exit_listeners.push_back(std::move(listener));
}

void notify_process_exit(DWORD process_id) {
    for (auto& listener : core().exit_listeners) listener(process_id);
}

}  // namespace win32sim
