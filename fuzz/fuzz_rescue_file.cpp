// restore_rescue_data reading a rescue file whose bytes come from the fuzzer. The first byte
// chooses the file: as given (bit 0 clear) or a valid rescue record around the other bytes,
// which reaches the walk over the entries.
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
    pc::fake::add_hard_disk(8, 2, 17);
    pc::fake::add_hard_disk(4, 2, 9);
    std::vector<uint8_t> file = (data[0] & 1) != 0 ? fuzz_records::wrap_rescue(data + 1, size - 1)
                                                   : std::vector<uint8_t>(data + 1, data + size);
    pc::fake::put_file("A:\\RESCUE.DAT", std::move(file));
    pc::fake::add_input("a:rescue.dat\n");
    pc::fake::run_to_exit([] { restore_rescue_data(nullptr); });
    pc::fake::reset();
    return 0;
}
