// restore_from_repair_file on a file whose bytes come from the fuzzer. The first byte chooses
// the file: as given (bit 0 clear) or a valid plain record of the next 512 bytes followed by
// the rest.
#include <cstddef>
#include <cstdint>

#include "bootrec/commands.h"
#include "fuzz/fuzz_records.h"
#include "pc/fake/fake_pc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    pc::fake::reset();
    pc::fake::add_hard_disk(4, 2, 17);
    std::vector<uint8_t> file = (data[0] & 1) != 0 ? fuzz_records::wrap_plain(data + 1, size - 1)
                                                   : std::vector<uint8_t>(data + 1, data + size);
    pc::fake::put_file("C:\\FIX.MBR", std::move(file), (data[0] & 2) != 0 ? 0x01 : 0x00);
    pc::fake::run_to_exit([] { restore_from_repair_file(0x80, "FIX.MBR"); });
    pc::fake::reset();
    return 0;
}
