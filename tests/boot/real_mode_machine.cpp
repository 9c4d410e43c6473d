// A 16-bit PC under Unicorn; see real_mode_machine.h.
#include "real_mode_machine.h"

#include <unicorn/unicorn.h>

#include <stdexcept>

namespace boot_test {

namespace {

constexpr uint32_t kMemorySize = 1024 * 1024;
constexpr uint32_t kBootAddress = 0x7C00;
constexpr uint32_t kSectorSize = 512;
constexpr uint8_t kBiosTimeOut = 0x80;

void check(uc_err err, const char* what) {
    if (err != UC_ERR_OK) {
        throw std::runtime_error(std::string(what) + ": " + uc_strerror(err));
    }
}

}  // namespace

RealModeMachine::RealModeMachine() {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "uc_open");
    check(uc_mem_map(uc_, 0, kMemorySize, UC_PROT_ALL), "uc_mem_map");
    uc_hook hook;
    check(uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&on_interrupt), this, 1, 0),
          "uc_hook_add intr");
    check(uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&on_code), this, 1, 0),
          "uc_hook_add code");
}

RealModeMachine::~RealModeMachine() {
    uc_close(uc_);
}

void RealModeMachine::write_memory(uint32_t address, const std::vector<uint8_t>& bytes) {
    check(uc_mem_write(uc_, address, bytes.data(), bytes.size()), "uc_mem_write");
}

std::vector<uint8_t> RealModeMachine::read_memory(uint32_t address, size_t size) const {
    std::vector<uint8_t> bytes(size);
    check(uc_mem_read(uc_, address, bytes.data(), size), "uc_mem_read");
    return bytes;
}

uint16_t RealModeMachine::reg(int id) const {
    uint32_t value = 0;
    uc_reg_read(uc_, id, &value);
    return static_cast<uint16_t>(value);
}

void RealModeMachine::set_reg(int id, uint16_t value) {
    uint32_t wide = value;
    uc_reg_write(uc_, id, &wide);
}

void RealModeMachine::set_carry(bool carry) {
    uint32_t flags = 0;
    uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
    flags = carry ? (flags | 1u) : (flags & ~1u);
    uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags);
}

Stop RealModeMachine::boot(uint8_t boot_drive, uint64_t instruction_limit) {
    for (int id : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
        set_reg(id, 0);
    }
    // Junk where a BIOS leaves junk; the code under test must not rely on zeros.
    const uint32_t junk = 0xA5C3E71Fu;
    for (int id : {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_ESI, UC_X86_REG_EDI,
                   UC_X86_REG_EBP}) {
        uc_reg_write(uc_, id, &junk);
    }
    uint32_t edx = (junk & 0xFFFFFF00u) | boot_drive;
    uc_reg_write(uc_, UC_X86_REG_EDX, &edx);
    set_reg(UC_X86_REG_SP, kBootAddress);

    stopped_ = false;
    left_boot_sector_ = false;
    last_address_ = ~uint64_t{0};
    const uc_err err = uc_emu_start(uc_, kBootAddress, kMemorySize, 2'000'000, instruction_limit);
    if (!stopped_) {
        stop(err == UC_ERR_OK ? Stop::limit : Stop::fault,
             static_cast<uint32_t>(reg(UC_X86_REG_IP)));
    }
    registers_ = {reg(UC_X86_REG_CS), reg(UC_X86_REG_IP), reg(UC_X86_REG_AX), reg(UC_X86_REG_BX),
                  reg(UC_X86_REG_CX), reg(UC_X86_REG_DX), reg(UC_X86_REG_SI), reg(UC_X86_REG_DI),
                  reg(UC_X86_REG_BP), reg(UC_X86_REG_SP), reg(UC_X86_REG_DS), reg(UC_X86_REG_ES),
                  reg(UC_X86_REG_SS)};
    return stop_;
}

std::vector<BiosCall> RealModeMachine::calls_of(uint8_t interrupt, int function) const {
    std::vector<BiosCall> found;
    for (const BiosCall& call : calls_) {
        if (call.interrupt == interrupt && (function < 0 || (call.ax >> 8) == function)) {
            found.push_back(call);
        }
    }
    return found;
}

void RealModeMachine::stop(Stop reason, uint32_t address) {
    stop_ = reason;
    stopped_ = true;
    stop_address_ = address;
    uc_emu_stop(uc_);
}

void RealModeMachine::on_interrupt(uc_struct*, uint32_t number, void* self) {
    static_cast<RealModeMachine*>(self)->interrupt(number);
}

void RealModeMachine::on_code(uc_struct*, uint64_t address, uint32_t, void* self) {
    static_cast<RealModeMachine*>(self)->code(address);
}

void RealModeMachine::interrupt(uint32_t number) {
    BiosCall call;
    call.interrupt = static_cast<uint8_t>(number);
    call.ax = reg(UC_X86_REG_AX);
    call.bx = reg(UC_X86_REG_BX);
    call.cx = reg(UC_X86_REG_CX);
    call.dx = reg(UC_X86_REG_DX);
    call.es = reg(UC_X86_REG_ES);
    calls_.push_back(call);
    const uint8_t function = static_cast<uint8_t>(call.ax >> 8);

    if (number == 0x10 && function == 0x0E) {
        screen_.push_back(static_cast<char>(call.ax & 0xFF));
    } else if (number == 0x13 && function == 0x00) {
        set_reg(UC_X86_REG_AX, 0);
        set_carry(false);
    } else if (number == 0x13 && function == 0x02) {
        const ReadAnswer answer = on_read ? on_read(call) : ReadAnswer{kBiosTimeOut, {}};
        if (answer.status != 0) {
            set_reg(UC_X86_REG_AX, static_cast<uint16_t>(answer.status << 8));
            set_carry(true);
            return;
        }
        const uint32_t target = uint32_t{call.es} * 16 + call.bx;
        std::vector<uint8_t> sector = answer.sector;
        sector.resize(kSectorSize);
        write_memory(target, sector);
        // Code may already have run from these bytes: drop what Unicorn translated of them.
        uc_ctl_remove_cache(uc_, target, target + kSectorSize);
        set_reg(UC_X86_REG_AX, 1);
        set_carry(false);
    } else if (number == 0x18) {
        stop(Stop::no_bootable_disk, static_cast<uint32_t>(reg(UC_X86_REG_IP)));
    } else {
        set_reg(UC_X86_REG_AX, 0x0100);  // unknown service: AH = 01h, carry set
        set_carry(true);
    }
}

void RealModeMachine::code(uint64_t address) {
    if (stopped_) {
        return;
    }
    // A short jump (JMP or a conditional one) to itself: the code has given up. Only taken
    // jumps count, so a conditional one must have run twice in a row.
    const std::vector<uint8_t> opcode = read_memory(static_cast<uint32_t>(address), 2);
    const bool jumps_to_itself =
        opcode[1] == 0xFE && (opcode[0] == 0xEB || (opcode[0] >= 0x70 && opcode[0] <= 0x7F));
    if (jumps_to_itself && address == last_address_) {
        stop(Stop::endless_loop, static_cast<uint32_t>(address));
        return;
    }
    last_address_ = address;
    executed_.insert(static_cast<uint32_t>(address));
    if (address < kBootAddress || address >= kBootAddress + kSectorSize) {
        left_boot_sector_ = true;
    } else if (address == kBootAddress && left_boot_sector_) {
        stop(Stop::chained, static_cast<uint32_t>(address));
    }
}

}  // namespace boot_test
