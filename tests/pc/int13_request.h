// An INT 13h request with its C/H/S packed as the BIOS takes it (cylinder bits 8-9 in CL).
#pragma once

#include <cstdint>

#include "pc/chs_address.h"
#include "pc/pc.h"

namespace pc_tests {

inline pc::Int13Regs request(uint8_t function, uint8_t drive, uint16_t cylinder = 0,
                             uint8_t head = 0, uint8_t sector = 1, uint8_t count = 1) {
    pc::Int13Regs r;
    r.ah = function;
    r.al = count;
    r.ch = pc::chs_cylinder_byte(cylinder);
    r.cl = pc::chs_sector_byte(cylinder, sector);
    r.dh = head;
    r.dl = drive;
    return r;
}

}  // namespace pc_tests
