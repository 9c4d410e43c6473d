// The heart of the simulated Windows machine, shared by all of its parts: the reset of the
// whole machine, the virtual clock with its scheduled actions, the transcript of events and
// the fault vocabulary. Each part of the machine keeps its own state and registers a reset
// function here, so that win32sim::reset() gives every test a new machine.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32/sim/win_types.h"

namespace win32sim {

// ---- Reset ---------------------------------------------------------------------------------
// Registers a function that puts one part of the machine back to its start state.
// Parts register from static initialisers; reset() calls them all, in registration order.
void on_reset(std::function<void()> reset_part);
// A new machine: every part reset, clock at 0, transcript and faults empty.
void reset();

// ---- Virtual clock -------------------------------------------------------------------------
// Milliseconds since the machine was reset. Nothing in the machine reads the host's clock.
uint64_t now_ms();
// Runs `action` once the clock has reached now_ms() + delay_ms. Actions run in time order,
// actions due at the same time in the order they were scheduled.
void schedule(uint64_t delay_ms, std::function<void()> action);
// Moves the clock forward by `ms`, running every action that falls due on the way, each with
// the clock set to its due time. This is what Sleep and SleepEx do.
void advance(uint64_t ms);
// Like advance, but stops as soon as `done` answers true after an action has run (or at
// once when it already does). Answers whether `done` became true; the clock then stands at
// that moment, else at now_ms() + ms. This is how a wait with a time-out passes.
bool advance_until(uint64_t ms, const std::function<bool()>& done);
// The number of actions scheduled and not yet run.
size_t pending_actions();

// ---- Transcript ----------------------------------------------------------------------------
// One line per event of interest (a message box, a pause, a suspend, a deletion ...), in the
// order they happened, so that tests can compare whole runs.
// Each line also has a product view: the same run as the program under test and its user see
// it, the program's calls and what shows (boxes, windows, texts). The machine's own
// bookkeeping (what its scripted programs do inside, the test's own releases) stays out of
// it, and a line can be written there in a form that names only what shows.
void record(const std::string& event);
// An event whose product view is written `seen`.
void record(const std::string& event, const std::string& seen);
// An event of the machine's own bookkeeping: in the transcript, not in its product view.
void record_bookkeeping(const std::string& event);
const std::vector<std::string>& transcript();
// The transcript's product view, for the tests of the programs that run on the machine.
const std::vector<std::string>& product_transcript();
void clear_transcript();

// ---- Faults --------------------------------------------------------------------------------
// One vocabulary for every injected failure: a named operation (the Win32 function's name,
// such as "RegOpenKeyExA" or "DeleteFileA", or a finer name a part documents), the key, path
// or title it applies to (compared without regard to case; empty matches every target), how
// many matching calls pass before it strikes, how long it keeps striking, and the error to
// report. docs/win32-sim.md lists the operations and targets of every part.
struct Fault {
    std::string operation;
    std::string target;
    int skip = 0;             // matching calls that pass before the fault strikes
    bool persistent = false;  // keeps striking for ever once it has begun
    DWORD error = 0;          // the error the call reports (ERROR_ACCESS_DENIED, ...)
    int times = 1;            // when not persistent: how many matching calls it strikes
    uint64_t for_ms = 0;      // when not 0: strikes every matching call from the first strike
                              // until this much virtual time has passed, then goes
    long long index = -1;     // for listings: matches only the call at this index
};
// The name of a faultable operation, declared once beside the call that asks for it, as a
// constant at namespace scope (`const FaultOperation kDeleteFileAFault("DeleteFileA");`).
// Constructing it, while statics are initialised, adds its name to the operations that
// add_fault accepts, so a new faultable call is declared in its own file alone.
class FaultOperation {
public:
    explicit FaultOperation(const char* name);
    const char* name() const { return name_; }

private:
    const char* name_;
};
// Every declared operation's name, sorted.
std::vector<std::string> fault_operation_names();
// Adds a fault; a name that is no faultable operation throws std::invalid_argument, so that a
// misspelt fault fails its test instead of leaving the call to succeed.
void add_fault(const Fault& fault);
// The faults added since the last call (across resets) that never struck, each reported
// once: a test that expects its faults to strike checks that this is empty at its end.
std::vector<Fault> take_faults_never_struck();
// Asked by each faultable call: the error to report for this call, or 0 to go on normally.
DWORD check_fault(const FaultOperation& operation, const std::string& target);
// The same for a listing call at `index`; a fault whose index is -1 matches every index.
DWORD check_fault(const FaultOperation& operation, const std::string& target, long long index);
// Every call that asks for a fault, in order, while the log is on (it is off after a reset):
// a sweep runs a scenario once to learn its calls, then again once per call with that call
// failing.
struct FaultableCall {
    std::string operation;
    std::string target;
    long long index = -1;  // for listings
};
void set_call_log(bool on);
const std::vector<FaultableCall>& faultable_calls();
// For faults that report no error but change what a call does (such as a key that survives
// its deletion): true when such a fault strikes this call.
bool fault_strikes(const FaultOperation& operation, const std::string& target);

// ---- Events between parts ------------------------------------------------------------------
// Called when a simulated process ends, so that its windows and open files go with it.
// Listeners registered from static initialisers (the machine's parts) stay for good; those
// registered once a machine exists (by a test) go with that machine at the next reset().
void on_process_exit(std::function<void(DWORD process_id)> listener);
void notify_process_exit(DWORD process_id);

}  // namespace win32sim
