// The program module's resources: the .res reader, FindResourceA and friends, LoadStringA,
// LoadIconA.
#include "win32/sim/user/user_control.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <utility>

#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/sim_core.h"
#include "win32/sim/user/user_control.h"
#include "win32/sim/user/internal/user_resources.h"
#include "win32/sim/kernel/kernel_api.h"
#include "common/ascii_case.h"

#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
// These three values are supplied only when the included headers have not defined them already.
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#endif
#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#endif
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

namespace win32sim {
namespace res {
namespace {

// Reads byte by byte, so the pointer may have any alignment: 34 12 gives 0x1234.
WORD read16(const unsigned char* p) {
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
// Each byte is widened to DWORD before shifting, so a top byte of 0x80 or more does not shift into
// the sign of an int.
DWORD read32(const unsigned char* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// Reads an ordinal-or-string field of a resource header; false when it runs past `end`.
bool read_id(const unsigned char*& p, const unsigned char* end, ResourceId* id) {
    if (end - p < 2) {
        return false;
    }
    // A first unit of 0xFFFF announces an ordinal in the next one: FF FF 06 00 is ordinal 6 and
    // takes 4 bytes.
    if (read16(p) == 0xFFFF) {
        if (end - p < 4) {
            return false;
        }
        id->is_ordinal = true;
        id->ordinal = read16(p + 2);
        p += 4;
        return true;
    }
    // Otherwise the field is UTF-16 text up to a zero unit, and p ends just past that zero. On
    // failure p may already have moved, so the caller has to give up on the record.
    id->is_ordinal = false;
    id->name.clear();
    for (;;) {
        if (end - p < 2) {
            return false;
        }
        char16_t c = static_cast<char16_t>(read16(p));
        p += 2;
        if (c == 0) {
            return true;
        }
        id->name.push_back(c);
    }
}

struct Modules {
    std::deque<Resource> resources;  // every file's resources, in the order files were added
    // Keyed by group resource and 0 for the module's icons, or by null and the icon number for the
    // system's.
    std::map<std::pair<const Resource*, int>, HICON> icons;
    std::map<HICON, IconInfo> icon_infos;
    // Not reset by clear_module_resources, so an icon handle from before a clear never equals a
    // new one.
    uintptr_t next_icon = 0x30000;
};

Modules& modules() {
    static Modules instance;
    return instance;
}

char16_t fold(char16_t c) {
    return ascii_upper(c);
}

// Accepts the three Win32 spellings: an integer disguised as a pointer, decimal text after '#', or
// a name compared without regard to ASCII case. An ordinal never matches a plain name.
bool matches(const ResourceId& id, LPCSTR wanted) {
    if (IS_INTRESOURCE(wanted)) {
        return id.is_ordinal &&
               id.ordinal == static_cast<WORD>(reinterpret_cast<ULONG_PTR>(wanted));
    }
    std::string text(wanted);
    if (!text.empty() && text[0] == '#') {
        // "#101" is built up as 1, 10, 101 and then compared like an integer id.
        WORD value = 0;
        for (size_t i = 1; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            value = static_cast<WORD>(value * 10 + (text[i] - '0'));
        }
        return id.is_ordinal && id.ordinal == value;
    }
    if (id.is_ordinal || id.name.size() != text.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        // Going through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would be
        // extended to 0xFFE9 and never match.
        if (fold(id.name[i]) != fold(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

// Windows-1252's characters 0x80-0x9F; the rest of the code page is Latin-1.
const char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Walks the records of a .res file and returns those found before the first malformed one. The
// results point into data instead of copying it, so the buffer must outlive them.
std::vector<Resource> parse_res_file(const unsigned char* data, size_t size) {
    std::vector<Resource> found;
    if (data == nullptr) {
        return found;
    }
    const unsigned char* p = data;
    const unsigned char* end = data + size;
    while (end - p >= 8) {
        const DWORD data_size = read32(p);
        const DWORD header_size = read32(p + 4);
        // The lower bound also makes every round move forward, and the upper bound keeps
        // header_end inside the buffer.
        if (header_size < 16 || header_size > static_cast<size_t>(end - p)) {
            break;
        }
        const unsigned char* header_end = p + header_size;
        const unsigned char* q = p + 8;
        Resource resource;
        if (!read_id(q, header_end, &resource.type) || !read_id(q, header_end, &resource.name)) {
            break;
        }
        // Padding counts from the start of the file, not from the memory address. An ordinal type
        // and the name "AB" end at offset 18 in the first record, so the fixed fields begin at 20.
        while ((q - data) % 4 != 0) {
            ++q;
        }
        // The padding may have carried q past header_end; the difference is then negative and is
        // refused here too.
        if (header_end - q < 16) {
            break;
        }
        // The language follows a 4-byte data version and 2 bytes of memory flags.
        resource.language = read16(q + 6);
        if (data_size > static_cast<size_t>(end - header_end)) {
            break;
        }
        resource.data = header_end;
        resource.size = data_size;
        // The file opens with an empty record of type 0, which is no resource.
        if (!(resource.type.is_ordinal && resource.type.ordinal == 0)) {
            found.push_back(resource);
        }
        p = header_end + data_size;
        // Stops at the end of the buffer, since the last record may come without its padding.
        while ((p - data) % 4 != 0 && p < end) {
            ++p;
        }
    }
    return found;
}

// The first match in the order of adding wins, and the language plays no part. Type comes before
// name here, the reverse of FindResourceA.
const Resource* find(LPCSTR type, LPCSTR name) {
    if (type == nullptr || name == nullptr) {
        return nullptr;
    }
    for (const Resource& resource : modules().resources) {
        if (matches(resource.type, type) && matches(resource.name, name)) {
            return &resource;
        }
    }
    return nullptr;
}

std::string describe(LPCSTR type_or_name) {
    if (type_or_name == nullptr) {
        return std::string();
    }
    if (IS_INTRESOURCE(type_or_name)) {
        return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(type_or_name));
    }
    return type_or_name;
}

// Converts UTF-16 to Windows-1252 one unit at a time. 0x2122 sits at index 25 of the table and
// becomes 0x99; a unit without a counterpart becomes '?', so a surrogate pair gives two.
std::string to_code_page(const char16_t* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char16_t c = text[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        char byte = '?';
        for (int k = 0; k < 32; ++k) {
            // Zero entries stand for unassigned bytes and must not match.
            if (kWindows1252High[k] != 0 && kWindows1252High[k] == c) {
                byte = static_cast<char>(0x80 + k);
                break;
            }
        }
        out.push_back(byte);
    }
    return out;
}

}  // namespace res

// Adds to what is already loaded instead of replacing it. The records keep pointing into data, so
// the buffer must stay valid until clear_module_resources.
void set_module_resources(const unsigned char* data, size_t size) {
    std::vector<res::Resource> added = res::parse_res_file(data, size);
    // A deque keeps the records where they are, so handles given out stay valid.
    for (const res::Resource& resource : added) {
        res::modules().resources.push_back(resource);
    }
}

// Icons go together with the resources because their keys hold resource addresses; a later
// resource at a reused address would otherwise be given an old icon. Resource handles handed out
// earlier are dead after this.
void clear_module_resources() {
    res::modules().resources.clear();
    res::modules().icons.clear();
    res::modules().icon_infos.clear();
}

bool icon_info(HICON icon, IconInfo* info) {
    auto& infos = res::modules().icon_infos;
    auto it = infos.find(icon);
    if (it == infos.end()) {
        return false;
    }
    // A null info just asks whether the handle is known.
    if (info != nullptr) {
        *info = it->second;
    }
    return true;
}

}  // namespace win32sim

using win32sim::kernel::is_program_module;
using win32sim::res::find;
using win32sim::res::Resource;

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
    if (!is_program_module(hModule)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const Resource* resource = find(lpType, lpName);
    if (resource == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The handle is the address of the record itself, which LoadResource and SizeofResource cast
    // back.
    return reinterpret_cast<HRSRC>(const_cast<Resource*>(resource));
}

HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    if (!is_program_module(hModule) || hResInfo == nullptr) {
        return nullptr;
    }
    const Resource* resource = reinterpret_cast<const Resource*>(hResInfo);
    // Hands out the bytes in place, so there is nothing to free. The const is dropped only to fit
    // the Win32 type; the data must not be written.
    return const_cast<unsigned char*>(resource->data);
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return hResData;
}

DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    if (!is_program_module(hModule) || hResInfo == nullptr) {
        return 0;
    }
    return reinterpret_cast<const Resource*>(hResInfo)->size;
}

// Strings are stored in blocks of 16, numbered from 1. Id 100 is in block (100 >> 4) + 1 = 7 at
// index 100 & 15 = 4. The result counts the characters copied, without the terminator.
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (lpBuffer == nullptr || cchBufferMax < 0) {
        return 0;
    }
    // There is no room even for the terminator, so nothing is written.
    if (cchBufferMax == 0) {
        return -1;
    }
    std::string text;
    const WORD id = static_cast<WORD>(uID);
    const Resource* block =
        is_program_module(hInstance) ? find(RT_STRING, MAKEINTRESOURCEA((id >> 4) + 1)) : nullptr;
    if (block != nullptr) {
        // A block holds 16 counted UTF-16 strings; an absent string has length 0.
        const unsigned char* p = block->data;
        const unsigned char* end = block->data + block->size;
        // Strings vary in length, so those before the wanted one have to be stepped over one by
        // one.
        for (unsigned index = 0; index <= (id & 15u) && end - p >= 2; ++index) {
            size_t length = static_cast<size_t>(p[0] | (p[1] << 8));
            p += 2;
            // The length counts UTF-16 units, hence the halved remainder. A string that runs past
            // the block leaves the text empty.
            if (length > static_cast<size_t>(end - p) / 2) {
                break;
            }
            if (index == (id & 15u)) {
                std::u16string units;
                for (size_t i = 0; i < length; ++i) {
                    units.push_back(static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
                }
                text = win32sim::res::to_code_page(units.data(), units.size());
            }
            p += 2 * length;
        }
    }
    // A longer text is cut to fit: "Cancel" in a buffer of 5 becomes "Canc" and returns 4. A
    // missing string gives an empty buffer and 0.
    size_t copied = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
    text.copy(lpBuffer, copied);
    lpBuffer[copied] = '\0';
    return static_cast<int>(copied);
}

namespace {

struct GroupIconEntry {
    int width = 0;
    int height = 0;
    int colors = 0;
    int bit_count = 0;
    WORD icon_id = 0;
};

// Picks the group's image nearest to the system's icon size, the richest of those in colour.
bool pick_icon_image(const Resource& group, GroupIconEntry* picked) {
    if (group.size < 6) {
        return false;
    }
    const unsigned char* p = group.data;
    const int count = p[4] | (p[5] << 8);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        // A 6-byte header is followed by 14-byte entries; an entry cut short ends the search with
        // what was picked so far.
        const size_t offset = 6 + static_cast<size_t>(i) * 14;
        if (offset + 14 > group.size) {
            break;
        }
        const unsigned char* e = p + offset;
        GroupIconEntry entry;
        // A byte cannot hold 256, so the format writes that size as 0.
        entry.width = e[0] == 0 ? 256 : e[0];
        entry.height = e[1] == 0 ? 256 : e[1];
        entry.colors = e[2];
        entry.bit_count = e[6] | (e[7] << 8);
        entry.icon_id = static_cast<WORD>(e[12] | (e[13] << 8));
        auto distance = [](const GroupIconEntry& g) {
            return std::abs(g.width - GetSystemMetrics(SM_CXICON)) +
                   std::abs(g.height - GetSystemMetrics(SM_CYICON));
        };
        // The first entry is taken unconditionally, since picked holds no candidate yet. With
        // 32x32 system icons, a 48x48 image is at distance 32 and loses to a 32x32 one; at equal
        // distance more bits win, and a full tie keeps the earlier entry.
        if (!any || distance(entry) < distance(*picked) ||
            (distance(entry) == distance(*picked) && entry.bit_count > picked->bit_count)) {
            *picked = entry;
            any = true;
        }
    }
    return any;
}

// Loading the same icon again gives the same shared handle: the one made for `key` the first
// time, described by `describe()`.
template <class Describe>
HICON shared_icon(const std::pair<const Resource*, int>& key, Describe describe) {
    auto& m = win32sim::res::modules();
    auto it = m.icons.find(key);
    if (it != m.icons.end()) {
        return it->second;
    }
    HICON icon = reinterpret_cast<HICON>(m.next_icon);
    m.next_icon += 4;
    m.icons[key] = icon;
    m.icon_infos[icon] = describe();
    return icon;
}

HICON system_icon(WORD id) {
    // The null resource keeps system icons apart from the module's, whose keys hold a real group.
    auto key = std::make_pair(static_cast<const Resource*>(nullptr), static_cast<int>(id));
    return shared_icon(key, [id] {
        win32sim::IconInfo info;
        info.width = GetSystemMetrics(SM_CXICON);
        info.height = GetSystemMetrics(SM_CYICON);
        info.resource_name = "system " + std::to_string(id);
        return info;
    });
}

}  // namespace

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (lpIconName == nullptr) {
        return nullptr;
    }
    // A name instead of a number becomes id 0, which falls outside the accepted range and fails as
    // not found.
    if (hInstance == nullptr) {
        // The system's icons.
        WORD id = IS_INTRESOURCE(lpIconName)
                      ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpIconName))
                      : 0;
        if (id >= 32512 && id <= 32518) {
            return system_icon(id);
        }
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (!is_program_module(hInstance)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const Resource* group = find(RT_GROUP_ICON, lpIconName);
    GroupIconEntry entry;
    // The order matters: entry is filled by pick_icon_image before its icon_id is looked up. A
    // group whose chosen image is absent counts as not found.
    if (group == nullptr || !pick_icon_image(*group, &entry) ||
        find(RT_ICON, MAKEINTRESOURCEA(entry.icon_id)) == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Capturing entry by reference works because shared_icon calls the function at once or not at
    // all, and does not store it.
    return shared_icon(std::make_pair(group, 0), [group, &entry] {
        win32sim::IconInfo info;
        // Id 0 tells readers such as icon_name to use the name instead.
        info.resource_id = group->name.is_ordinal ? group->name.ordinal : 0;
        if (!group->name.is_ordinal) {
            info.resource_name =
                win32sim::res::to_code_page(group->name.name.data(), group->name.name.size());
        }
        info.width = entry.width;
        info.height = entry.height;
        info.colors = entry.colors;
        return info;
    });
}
