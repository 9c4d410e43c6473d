// The real-mode PCs' BIOS disk service: INT 13h itself, with the buffer at ES:BX.
//
// The buffer lies in the data segment (ES = DS). A floppy controller's DMA cannot cross a
// 64 KiB boundary of physical memory, so a transfer whose buffer would cross one goes through
// the PC's bounce block, which does not, and is copied in or out there.
#include "pc/dos/bios_int13.h"
#include "pc/dos/dos_services.h"
#include "pc/pc.h"

namespace pc {
namespace {

constexpr uint8_t kRead = 0x02;
constexpr uint8_t kWrite = 0x03;
constexpr uint8_t kStatusDmaBoundary = 0x09;

struct BiosRegs {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
    bool carry;
};

void call_int13(BiosRegs& r, uint16_t es) {
    // 08h also answers ES:DI (the diskette parameter table); ES is put back, DI dropped.
    uint16_t di = 0;
    uint16_t segment = es;
    asm volatile(
        "pushw %%es\n\t"
        "mov %[segment], %%es\n\t"
        "int $0x13\n\t"
        "popw %%es"
        : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+D"(di),
          "=@ccc"(r.carry), [segment] "+S"(segment)
        :
        : "memory");
}

}  // namespace

void int13(Int13Regs& regs, uint8_t* buffer, size_t buffer_size) {
    const bool transfer = regs.ah == kRead || regs.ah == kWrite;
    const uint32_t size = uint32_t{regs.al} * 512;
    if (transfer && (buffer == nullptr || buffer_size < size)) {
        regs.ah = kStatusDmaBoundary;
        regs.al = 0;
        regs.carry = true;
        return;
    }
    BiosRegs r;
    r.ax = static_cast<uint16_t>(regs.ah << 8 | regs.al);
    r.bx = 0;
    r.cx = static_cast<uint16_t>(regs.ch << 8 | regs.cl);
    r.dx = static_cast<uint16_t>(regs.dh << 8 | regs.dl);
    r.carry = false;

    const uint16_t ds = dos::data_segment();
    const auto offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer));
    uint16_t es = ds;
    uint16_t bounce = 0;
    if (transfer) {
        r.bx = offset;
        if (dos::crosses_dma_boundary(ds, offset, size)) {
            bounce = dos::dma_bounce_segment(size);
            if (bounce == 0) {
                regs.ah = kStatusDmaBoundary;
                regs.al = 0;
                regs.carry = true;
                return;
            }
            if (regs.ah == kWrite) {
                dos::copy_to_segment(buffer, bounce, 0, static_cast<uint16_t>(size));
            }
            es = bounce;
            r.bx = 0;
        }
    }
    call_int13(r, es);
    if (bounce != 0 && regs.ah == kRead) {
        dos::copy_from_segment(bounce, 0, buffer, static_cast<uint16_t>(size));
    }
    regs.ah = static_cast<uint8_t>(r.ax >> 8);
    regs.al = static_cast<uint8_t>(r.ax);
    regs.bl = static_cast<uint8_t>(r.bx);
    regs.ch = static_cast<uint8_t>(r.cx >> 8);
    regs.cl = static_cast<uint8_t>(r.cx);
    regs.dh = static_cast<uint8_t>(r.dx >> 8);
    regs.dl = static_cast<uint8_t>(r.dx);
    regs.carry = r.carry;
}

// A real BIOS reads into the caller's buffer; nothing is held here to be viewed.
const uint8_t* int13_read_view(const Int13Regs&) {
    return nullptr;
}

bool int13_view_intact() {
    return true;
}

}  // namespace pc
