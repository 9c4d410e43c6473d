// restore_rescue_data reading a rescue file whose bytes come from the fuzzer. The first byte
// chooses the file: as given (bit 0 clear) or a valid rescue record around the other bytes,
// which reaches the walk over the entries.
#include <cstddef>
#include <cstdint>

#include "bootrec/commands.h"
#include "fuzz/fuzz_pc.h"
#include "fuzz/fuzz_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    fuzz_pc::reset();
    fuzz_pc::add_disk({8, 2, 17, {}, {}});
    fuzz_pc::add_disk({4, 2, 9, {}, {}});
    std::vector<uint8_t> file = (data[0] & 1) != 0 ? fuzz_records::wrap_rescue(data + 1, size - 1)
                                                   : std::vector<uint8_t>(data + 1, data + size);
    fuzz_pc::put_file("A:\\RESCUE.DAT", std::move(file));
    fuzz_pc::set_input("a:rescue.dat\n");
    fuzz_pc::run([] { restore_rescue_data(nullptr); });
    fuzz_pc::reset();
    return 0;
}
