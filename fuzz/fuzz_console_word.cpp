// The console's word reader (pc::read_word, shared by both PCs) and the dialogue built on it
// (ask_file_name with its overwrite question, the word of UNDO) from fuzzed typing.
//
// Input: one byte choosing the buffer size (0 to 255, and 256 for 255), then what is typed.
// The reader must store no more than the buffer holds, always end it with a zero, answer the
// word's whole length and leave the bytes after the word as its rule says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bootrec/commands.h"
#include "bootrec/console_dialogue.h"
#include "pc/console_word.h"
#include "pc/fake/fake_pc.h"

namespace {

bool blank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Reads words until the input ends, checking each against the bytes it came from.
void read_all_words(const uint8_t* data, size_t size, size_t buffer_size) {
    size_t at = 0;
    int put_back = -2;
    auto next = [&]() -> int {
        if (put_back != -2) {
            const int c = put_back;
            put_back = -2;
            return c;
        }
        return at < size ? data[at++] : -1;
    };
    auto give_back = [&](int c) {
        check(put_back == -2);  // at most one byte between two reads
        put_back = c;
    };
    pc::line_end_state line_end;
    // A guard byte behind the buffer shows any store past its end.
    std::vector<char> buffer(buffer_size + 1, '\x7f');
    for (int words = 0; words < 1000; ++words) {
        const size_t start = at;
        const int length = pc::read_word(buffer.data(), buffer_size, line_end, next, give_back);
        check(buffer[buffer_size] == '\x7f');
        if (length < 0) {
            check(at == size);
            for (size_t i = start; i < size; ++i) {
                check(blank(data[i]));
            }
            return;
        }
        if (buffer_size == 0) {
            continue;
        }
        // A typed zero byte is a character of the word like any other.
        const size_t stored = static_cast<size_t>(length) < buffer_size
                                  ? static_cast<size_t>(length)
                                  : buffer_size - 1;
        check(length > 0);
        check(buffer[stored] == '\0');
        for (size_t i = 0; i < stored; ++i) {
            check(!blank(static_cast<unsigned char>(buffer[i])));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const size_t buffer_size = data[0] == 0xFF ? 256 : data[0];
    read_all_words(data + 1, size - 1, buffer_size);

    // The same typing as the answers to the file-name prompt, with a name that exists.
    pc::fake::reset();
    pc::fake::put_file("C:\\OLD.SAV", "old");
    pc::fake::put_file("A:\\OLD.SAV", "old");
    pc::fake::add_input(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    pc::fake::run_to_exit([] {
        char name[kNameBufferSize];
        ask_file_name(name);
        check(std::strlen(name) < kNameBufferSize);
        read_word(name);
    });
    pc::fake::reset();
    return 0;
}
