// A 16-bit PC under Unicorn for running boot code: the first MiB of memory, the BIOS
// services that boot code calls (INT 10h teletype, INT 13h reset and read, INT 18h) answered
// by the test, and a record of every call.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

struct uc_struct;

namespace boot_test {

// One BIOS call as the boot code made it.
struct BiosCall {
    uint8_t interrupt = 0;
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, es = 0;
};

// How a run ended.
enum class Stop {
    endless_loop,      // an instruction that jumps to itself (the code has given up)
    chained,           // execution reached 0000:7C00 again after running elsewhere
    no_bootable_disk,  // INT 18h
    limit,             // the instruction budget ran out
    fault,             // Unicorn stopped with an error
};

struct Registers {
    uint16_t cs, ip, ax, bx, cx, dx, si, di, bp, sp, ds, es, ss;
};

// The answer to one INT 13h read: the BIOS status (0 = success) and the sector delivered.
struct ReadAnswer {
    uint8_t status = 0;
    std::vector<uint8_t> sector;  // 512 bytes when status is 0
};

class RealModeMachine {
public:
    RealModeMachine();
    ~RealModeMachine();
    RealModeMachine(const RealModeMachine&) = delete;
    RealModeMachine& operator=(const RealModeMachine&) = delete;

    void write_memory(uint32_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> read_memory(uint32_t address, size_t size) const;

    // Answers each INT 13h function 02h call; without one every read fails with status 80h.
    std::function<ReadAnswer(const BiosCall&)> on_read;

    // Starts at 0000:7C00 as a BIOS does: CS = DS = ES = SS = 0, SP = 7C00h, DL = the boot
    // drive; the other registers hold junk, as real BIOSes leave them.
    Stop boot(uint8_t boot_drive, uint64_t instruction_limit = 1'000'000);

    // What INT 10h 0Eh printed, in order.
    const std::string& screen() const { return screen_; }
    const std::vector<BiosCall>& calls() const { return calls_; }
    // The calls of one interrupt and, for INT 13h, one function (-1 = any).
    std::vector<BiosCall> calls_of(uint8_t interrupt, int function = -1) const;
    // The registers when the run stopped; `stop_address` is the linear address of the
    // instruction at which it stopped.
    const Registers& registers() const { return registers_; }
    uint32_t stop_address() const { return stop_address_; }
    // Whether an instruction at this linear address was executed.
    bool executed(uint32_t address) const { return executed_.count(address) != 0; }

private:
    static void on_interrupt(uc_struct* uc, uint32_t number, void* self);
    static void on_code(uc_struct* uc, uint64_t address, uint32_t size, void* self);
    void interrupt(uint32_t number);
    void code(uint64_t address);
    void set_carry(bool carry);
    uint16_t reg(int id) const;
    void set_reg(int id, uint16_t value);
    void stop(Stop reason, uint32_t address);

    uc_struct* uc_ = nullptr;
    std::string screen_;
    std::vector<BiosCall> calls_;
    Registers registers_{};
    Stop stop_ = Stop::limit;
    bool stopped_ = false;
    uint32_t stop_address_ = 0;
    uint64_t last_address_ = ~uint64_t{0};
    bool left_boot_sector_ = false;
    std::set<uint32_t> executed_;
};

}  // namespace boot_test
