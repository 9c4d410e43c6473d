/*
 * Keeps a simulated file system in memory as one tree of nodes per drive letter, and decides
 * whether a file may be opened or deleted. Path text goes through parse, which completes it from
 * the current directory, and then lookup, which walks down from the drive's root and calls follow
 * for links on the way; follow calls lookup again for each target. The drives, holds and current
 * directory live in one shared Drives object that the reset handler puts back to its starting
 * state. share_check and delete_check combine the claims stored on a node with the holds in Drives
 * and with injected faults. The test-control functions at the end build and inspect trees through
 * the same calls.
 */
#include "win32/sim/kernel/store/file_system.h"

#include <algorithm>
#include <map>

#include "win32/sim/kernel/internal/kernel_internal.h"
#include "win32/sim/sim_core.h"

namespace win32sim {
namespace fs {
namespace {

struct Hold {
    // Full path after kernel::fold. find_hold folds its argument the same way, so the two can be
    // compared with plain equality.
    std::string folded_path;
    FileHold how;
    // Lets end_holds_of drop everything one owner holds. hold_file uses 0.
    DWORD owner;
};

struct Drives {
    // Keyed by capital letter, since parse turns a typed drive letter into a capital.
    std::map<char, std::shared_ptr<Node>> roots;
    std::vector<Hold> holds;
    // Must be a full path beginning with a drive, colon and backslash: parse takes the letter from
    // position 0 and the parts from position 3.
    std::string current = "C:\\";
    std::string windows = "C:\\WINDOWS";
};

// A static inside the function is built on first use, so start-up code in other source files can
// call in here whatever the order of initialization.
Drives& drives() {
    static Drives instance;
    return instance;
}

// A root gets no name and no parent here. full_path depends on this: it climbs until the parent is
// null and leaves the top node's name out.
std::shared_ptr<Node> make_root() {
    auto root = std::make_shared<Node>();
    root->directory = true;
    root->attributes = FILE_ATTRIBUTE_DIRECTORY;
    return root;
}

// Creates whatever is missing, the drive included, and reuses what is there, so repeating a call
// adds nothing. A path that does not parse is ignored without a report.
void make_tree(const std::string& path) {
    Path p;
    if (parse(path, p) != 0) {
        return;
    }
    std::shared_ptr<Node> at = drive_root(p.drive, true);
    for (const std::string& part : p.parts) {
        std::shared_ptr<Node> next = child(*at, part);
        if (!next) {
            next = add_child(*at, part, true);
        }
        at = next;
    }
}

// The value itself is not used; initializing it registers the reset handler at start-up.
const bool registered = [] {
    on_reset([] {
        Drives& d = drives();
        d.roots.clear();
        d.holds.clear();
        d.roots['C'] = make_root();
        d.current = "C:\\";
        d.windows = "C:\\WINDOWS";
        make_tree("C:\\WINDOWS\\SYSTEM");
        make_tree("C:\\WINDOWS\\TEMP");
    });
    return true;
}();

bool bad_name_char(char ch, bool allow_wildcards) {
    // Without the cast, bytes above 127 could be negative where char is signed and would be taken
    // for control characters.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32) {
        return true;
    }
    switch (ch) {
        case '<':
        case '>':
        case '"':
        case '|':
        // A drive's colon is consumed before the names are checked, so a colon found here is
        // inside a name.
        case ':':
            return true;
        case '*':
        case '?':
            return !allow_wildcards;
        default:
            return false;
    }
}

}  // namespace

// Turns text into a drive and a list of parts without looking at the tree, so success does not
// mean the path exists. On an error `out` may hold the parts collected so far. With C:\WINDOWS as
// current directory, "..\A\.\B." starts with WINDOWS, drops it, adds A, skips the single dot and
// adds B, giving C:\A\B.
DWORD parse(const std::string& input, Path& out, bool allow_wildcards) {
    out = Path();
    if (input.empty()) {
        return ERROR_PATH_NOT_FOUND;
    }
    std::string text = input;
    std::replace(text.begin(), text.end(), '/', '\\');
    // Two leading separators would name a network path, which has no drive tree here. Slashes were
    // turned round first, so "//server" is refused too.
    if (text.size() >= 2 && text[0] == '\\' && text[1] == '\\') {
        return ERROR_BAD_PATHNAME;
    }

    Path base;
    {
        const std::string& cwd = drives().current;
        base.drive = cwd[0];
        // Skips the drive, colon and backslash. For C:\WINDOWS\TEMP the parts are cut at positions
        // 3 to 10 and 11 to 15.
        size_t pos = 3;
        while (pos < cwd.size()) {
            size_t end = cwd.find('\\', pos);
            if (end == std::string::npos) {
                end = cwd.size();
            }
            base.parts.push_back(cwd.substr(pos, end - pos));
            pos = end + 1;
        }
    }

    size_t pos = 0;
    const bool has_drive =
        text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    if (has_drive) {
        // Clearing bit 0x20 makes an ASCII letter a capital: 'c' (0x63) becomes 'C' (0x43).
        out.drive = static_cast<char>(text[0] & ~0x20);
        pos = 2;
        if (pos < text.size() && text[pos] == '\\') {
            // Only one current directory is kept, so "D:NAME" while C: is current starts from the
            // root of D:.
            ++pos;
        } else if (out.drive == base.drive) {
            out.parts = base.parts;  // "C:NAME" is relative to C:'s current directory
        }
    } else if (text[0] == '\\') {
        out.drive = base.drive;
        pos = 1;
    } else {
        out.drive = base.drive;
        out.parts = base.parts;
    }
    out.trailing_separator = !text.empty() && text.back() == '\\' && pos < text.size();
    while (pos < text.size()) {
        size_t end = text.find('\\', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string part = text.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // Going up from the root stays at the root and is not an error.
            if (!out.parts.empty()) {
                out.parts.pop_back();
            }
            continue;
        }
        // Trailing dots and blanks of a name are dropped, as Win32 does (not in patterns).
        const bool pattern = allow_wildcards && part.find_first_of("*?") != std::string::npos;
        while (!pattern && !part.empty() && (part.back() == '.' || part.back() == ' ')) {
            part.pop_back();
        }
        // A name made only of dots and blanks, such as "...", is empty by now and is skipped like
        // a single dot.
        if (part.empty()) {
            continue;
        }
        for (char ch : part) {
            if (bad_name_char(ch, allow_wildcards)) {
                return ERROR_INVALID_NAME;
            }
        }
        out.parts.push_back(part);
    }
    return 0;
}

std::string to_text(const Path& path) {
    std::string text(1, path.drive);
    text += ":\\";
    for (size_t i = 0; i < path.parts.size(); ++i) {
        if (i) {
            text += '\\';
        }
        text += path.parts[i];
    }
    return text;
}

// Rebuilds the path from the parent pointers. Nodes do not store their drive, so the letter is
// found by comparing the top node with each root.
std::string full_path(const Node& node) {
    std::vector<const Node*> chain;
    for (const Node* at = &node; at; at = at->parent) {
        chain.push_back(at);
    }
    const Node* root = chain.back();
    char drive = 'C';
    for (const auto& entry : drives().roots) {
        if (entry.second.get() == root) {
            drive = entry.first;
        }
    }
    std::string text(1, drive);
    text += ":\\";
    // The chain runs from the node up to the root, so it is read backwards, skipping the root. For
    // C:\WINDOWS\TEMP it has 3 entries; i takes 1 for WINDOWS and then 0 for TEMP, which gets no
    // backslash after it.
    for (size_t i = chain.size() - 1; i-- > 0;) {
        text += chain[i]->name;
        if (i) {
            text += '\\';
        }
    }
    return text;
}

// A missing last name is not an error: `error` stays 0 and `node` is null, while `parent` and
// `leaf` say where it could be created. A missing directory on the way gives ERROR_PATH_NOT_FOUND.
// A bare root sets `node` but neither `parent` nor `leaf`.
Lookup lookup(const std::string& text, bool allow_wildcards) {
    Lookup found;
    found.error = parse(text, found.path, allow_wildcards);
    if (found.error) {
        return found;
    }
    std::shared_ptr<Node> at = drive_root(found.path.drive, false);
    if (!at) {
        found.error = ERROR_PATH_NOT_FOUND;
        return found;
    }
    if (found.path.parts.empty()) {
        found.node = at;
        return found;
    }
    // Stops before the last part, so a link in the middle is followed but a link named last is
    // returned as itself. Callers that want its target call follow.
    for (size_t i = 0; i + 1 < found.path.parts.size(); ++i) {
        std::shared_ptr<Node> next = child(*at, found.path.parts[i]);
        if (next && !next->link_target.empty()) {
            next = follow(next);
        }
        if (!next || !next->directory) {
            found.error = ERROR_PATH_NOT_FOUND;
            return found;
        }
        at = next;
    }
    found.parent = at;
    found.leaf = found.path.parts.back();
    found.node = child(*at, found.leaf);
    return found;
}

std::shared_ptr<Node> follow(const std::shared_ptr<Node>& node) {
    // Links are followed at most this deep, as a system stops at a loop of links.
    constexpr int kMaxLinks = 8;
    // `hops` counts links in one chain, while `depth` counts calls nested through lookup, when a
    // target's own path runs through another link. Both need a limit, or links that contain each
    // other would recurse without end.
    static int depth = 0;
    std::shared_ptr<Node> at = node;
    for (int hops = 0; at && !at->link_target.empty(); ++hops) {
        if (hops >= kMaxLinks || depth >= kMaxLinks) {
            return nullptr;
        }
        ++depth;
        Lookup target = lookup(at->link_target);
        --depth;
        // Null when the target is missing or its lookup failed, which ends the loop and is
        // returned.
        at = target.node;
    }
    return at;
}

std::shared_ptr<Node> child(const Node& directory, const std::string& name) {
    for (const auto& entry : directory.children) {
        if (kernel::same_name(entry->name, name)) {
            return entry;
        }
    }
    return nullptr;
}

// Does not look for an existing entry of the same name; a caller that must not make a duplicate
// calls child first. The directory owns the entry through a shared pointer, while the entry points
// back with a plain one.
std::shared_ptr<Node> add_child(Node& directory, const std::string& name, bool is_directory) {
    auto entry = std::make_shared<Node>();
    entry->name = name;
    entry->directory = is_directory;
    entry->attributes = is_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    entry->parent = &directory;
    entry->created_ms = entry->written_ms = now_ms();
    directory.children.push_back(entry);
    return entry;
}

void remove_child(Node& directory, const Node& entry) {
    auto& list = directory.children;
    // The entry is marked and detached before the erase, because the erase may release the last
    // reference to it. Code that still holds the node can then see that it was removed and has no
    // parent pointer left to dangle. An entry that is not in the list changes nothing.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &entry) {
            (*it)->removed = true;
            (*it)->parent = nullptr;
            list.erase(it);
            return;
        }
    }
}

// With `create` false an unknown drive gives null, which lookup reports as a missing path, so
// merely asking about a drive does not bring it into being.
std::shared_ptr<Node> drive_root(char drive, bool create) {
    auto& roots = drives().roots;
    auto it = roots.find(drive);
    if (it != roots.end()) {
        return it->second;
    }
    if (!create) {
        return nullptr;
    }
    auto root = make_root();
    roots[drive] = root;
    return root;
}

namespace {

// Sharing must be granted both ways: each side's share mode has to allow what the other does. A
// reader that shares reading still conflicts with a newcomer that wants to read but shares
// nothing, because the newcomer forbids the existing reader.
bool conflicts(const OpenClaim& held, const OpenClaim& wanted) {
    const bool held_data = held.read || held.write || held.remove;
    const bool wanted_data = wanted.read || wanted.write || wanted.remove;
    // A claim that neither reads, writes nor removes takes no part in sharing, whatever its share
    // mode.
    if (!held_data || !wanted_data) {
        return false;
    }
    if (wanted.read && !(held.share & FILE_SHARE_READ)) {
        return true;
    }
    if (wanted.write && !(held.share & FILE_SHARE_WRITE)) {
        return true;
    }
    if (wanted.remove && !(held.share & FILE_SHARE_DELETE)) {
        return true;
    }
    if (held.read && !(wanted.share & FILE_SHARE_READ)) {
        return true;
    }
    if (held.write && !(wanted.share & FILE_SHARE_WRITE)) {
        return true;
    }
    if (held.remove && !(wanted.share & FILE_SHARE_DELETE)) {
        return true;
    }
    return false;
}

// The strongest hold on a path: open beats loaded. False when none.
bool find_hold(const std::string& path, FileHold* how) {
    const std::string key = kernel::fold(path);
    bool any = false;
    // No early exit, because an `open` hold later in the list must replace a `loaded` one found
    // first. When nothing matches, *how is left unset.
    for (const Hold& hold : drives().holds) {
        if (hold.folded_path != key) {
            continue;
        }
        if (!any || hold.how == FileHold::open) {
            *how = hold.how;
        }
        any = true;
    }
    return any;
}

const win32sim::FaultOperation kHoldOpenFault("hold/open");
const win32sim::FaultOperation kHoldLoadedFault("hold/loaded");

// Whether another program keeps the file busy: a hold, or a "hold/open" or "hold/loaded"
// fault, which strikes once for each call that asks (so a fault with `times` or `for_ms`
// makes a file busy for a number of attempts or for a while).
bool held(const Node& file, FileHold* how) {
    const std::string path = full_path(file);
    // A real hold answers first, so fault_strikes is not asked while one exists.
    if (find_hold(path, how)) {
        return true;
    }
    if (fault_strikes(kHoldOpenFault, path)) {
        *how = FileHold::open;
        return true;
    }
    if (fault_strikes(kHoldLoadedFault, path)) {
        *how = FileHold::loaded;
        return true;
    }
    return false;
}

}  // namespace

DWORD share_check(const Node& file, const OpenClaim& wanted) {
    // Claims are compared before held() is called, so an open that a claim already refuses does
    // not use up a hold fault.
    for (const OpenClaim* held : file.claims) {
        if (conflicts(*held, wanted)) {
            return ERROR_SHARING_VIOLATION;
        }
    }
    FileHold how;
    if (held(file, &how)) {
        // A request that touches no data passes even while another program has the file open.
        if (how == FileHold::open && (wanted.read || wanted.write || wanted.remove)) {
            return ERROR_SHARING_VIOLATION;
        }
        // A loaded image may be read by anyone, but not written.
        if (how == FileHold::loaded && wanted.write) {
            return ERROR_SHARING_VIOLATION;
        }
    }
    return 0;
}

// A read-only file is refused before held() is asked, so it uses up no hold fault. After that an
// open file gives a sharing violation and a loaded one gives access denied.
DWORD delete_check(const Node& file) {
    if (file.attributes & FILE_ATTRIBUTE_READONLY) {
        return ERROR_ACCESS_DENIED;
    }
    FileHold how;
    if (held(file, &how)) {
        return how == FileHold::open ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED;
    }
    for (const OpenClaim* held : file.claims) {
        // An opener that shares deletion does not block it, nor does one that touches no data.
        if ((held->read || held->write || held->remove) && !(held->share & FILE_SHARE_DELETE)) {
            return ERROR_SHARING_VIOLATION;
        }
    }
    return 0;
}

void add_hold(const std::string& path, FileHold how, DWORD owner) {
    Path p;
    // Relative or untidy text is made into a full path so that it matches what full_path gives for
    // the node. Text that does not parse is kept as it is, and end_hold applies the same rule so
    // that it can still find the entry.
    const std::string key = kernel::fold(parse(path, p) == 0 ? to_text(p) : path);
    drives().holds.push_back({key, how, owner});
}

// Removes each matching hold at once, so one call undoes several holds by the same owner on a
// path. The answer tells whether there was one.
bool end_hold(const std::string& path, DWORD owner, bool owner_any) {
    Path p;
    const std::string key = kernel::fold(parse(path, p) == 0 ? to_text(p) : path);
    auto& holds = drives().holds;
    const size_t before = holds.size();
    holds.erase(std::remove_if(holds.begin(), holds.end(),
                               [&](const Hold& h) {
                                   return h.folded_path == key && (owner_any || h.owner == owner);
                               }),
                holds.end());
    return holds.size() != before;
}

void end_holds_of(DWORD owner) {
    auto& holds = drives().holds;
    holds.erase(
        std::remove_if(holds.begin(), holds.end(), [&](const Hold& h) { return h.owner == owner; }),
        holds.end());
}

const std::string& current_directory() {
    return drives().current;
}
// Stores the text unchecked. The caller must pass a full path with its drive, since parse reads it
// by position.
void set_current_directory_text(const std::string& path) {
    drives().current = path;
}
const std::string& windows_directory() {
    return drives().windows;
}

bool is_someones_current_directory(const Node& directory) {
    const std::string mine = full_path(directory);
    if (kernel::same_name(mine, drives().current)) {
        return true;
    }
    // The other directories come as text, so each is parsed and rebuilt to put it in the same form
    // as full_path before comparing. One that does not parse is passed over.
    for (const std::string& other : kernel::simulated_current_directories()) {
        Path p;
        if (parse(other, p) == 0 && kernel::same_name(to_text(p), mine)) {
            return true;
        }
    }
    return false;
}

DWORD reported_attributes(const Node& node) {
    // Files report the archive bit whether or not it is stored; directories report exactly what
    // they have.
    DWORD attributes = node.directory ? node.attributes : node.attributes | FILE_ATTRIBUTE_ARCHIVE;
    // A link made with `reported` false still works as a link but looks like an ordinary entry to
    // code that checks attributes.
    if (!node.link_target.empty() && node.link_reported) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    }
    return attributes;
}

FILETIME file_time(uint64_t ms) {
    // 1 January 1997, 00:00 UTC, plus the virtual clock.
    const uint64_t ticks = 124965504000000000ULL + ms * 10000ULL;
    FILETIME t;
    // FILETIME counts in 100-nanosecond ticks, hence 10000 per millisecond: a clock at 1500 adds
    // 15,000,000 ticks. The sum is split into its low and high 32 bits.
    t.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return t;
}

}  // namespace fs

// ---- Test control ----------------------------------------------------------------------------

void set_windows_directory(const std::string& path) {
    fs::Path p;
    if (fs::parse(path, p) != 0) {
        return;
    }
    // Both subdirectories are made before the new path is stored, and a path that does not parse
    // changes nothing. The former Windows directory stays in the tree.
    fs::make_tree(path + "\\SYSTEM");
    fs::make_tree(path + "\\TEMP");
    fs::drives().windows = fs::to_text(p);
}

void make_directory(const std::string& path) {
    fs::make_tree(path);
}

void make_file(const std::string& path, const std::string& contents, DWORD attributes) {
    fs::Path p;
    if (fs::parse(path, p) != 0 || p.parts.empty()) {
        return;
    }
    const std::string leaf = p.parts.back();
    // Dropping the last part leaves the directory. For C:\A\B.TXT the tree is made for C:\A and
    // B.TXT is then added to it.
    p.parts.pop_back();
    fs::make_tree(fs::to_text(p));
    fs::Lookup dir = fs::lookup(fs::to_text(p));
    // make_tree reports nothing and does not check that existing entries are directories, so the
    // outcome is looked up here.
    if (!dir.node || !dir.node->directory) {
        return;
    }
    std::shared_ptr<fs::Node> file = fs::child(*dir.node, leaf);
    if (file && file->directory) {
        return;
    }
    if (!file) {
        file = fs::add_child(*dir.node, leaf, false);
    }
    // An existing file is overwritten in place: its data, attributes and write time change, while
    // its node, creation time and open claims stay.
    file->data = contents;
    // The directory bit is masked out so that the attributes cannot contradict the node's
    // `directory` flag.
    file->attributes = attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
    file->written_ms = now_ms();
}

bool file_exists(const std::string& path) {
    fs::Lookup found = fs::lookup(path);
    // lookup does not follow a link named last, so a link is judged here by its own `directory`
    // flag.
    return found.node && !found.node->directory;
}

bool directory_exists(const std::string& path) {
    fs::Lookup found = fs::lookup(path);
    return found.node && found.node->directory;
}

std::string file_contents(const std::string& path) {
    fs::Lookup found = fs::lookup(path);
    // A missing file, a directory and an empty file all give an empty string; file_exists tells
    // them apart.
    return found.node && !found.node->directory ? found.node->data : std::string();
}

DWORD file_attributes(const std::string& path) {
    fs::Lookup found = fs::lookup(path);
    return found.node ? fs::reported_attributes(*found.node) : INVALID_FILE_ATTRIBUTES;
}

namespace {
// Lists a directory before its contents and marks it with a backslash: SYSTEM holding A.DLL gives
// "SYSTEM\" and then "SYSTEM\A.DLL". Link targets are not followed, so links in a circle cannot
// make it recurse forever.
void list_tree(const fs::Node& dir, const std::string& prefix, std::vector<std::string>& out) {
    for (const auto& entry : dir.children) {
        if (entry->directory) {
            out.push_back(prefix + entry->name + "\\");
            list_tree(*entry, prefix + entry->name + "\\", out);
        } else {
            out.push_back(prefix + entry->name);
        }
    }
}
}  // namespace

std::vector<std::string> directory_tree(const std::string& path) {
    std::vector<std::string> out;
    fs::Lookup found = fs::lookup(path);
    if (found.node && found.node->directory) {
        list_tree(*found.node, "", out);
    }
    return out;
}

void make_link(const std::string& path, const std::string& target, bool directory, bool reported) {
    fs::Path p;
    if (fs::parse(path, p) != 0 || p.parts.empty()) {
        return;
    }
    const std::string leaf = p.parts.back();
    p.parts.pop_back();
    fs::make_tree(fs::to_text(p));
    fs::Lookup dir = fs::lookup(fs::to_text(p));
    // An entry already at that name is left alone, unlike in make_file, which overwrites.
    if (!dir.node || !dir.node->directory || fs::child(*dir.node, leaf)) {
        return;
    }
    std::shared_ptr<fs::Node> link = fs::add_child(*dir.node, leaf, directory);
    // Kept as text and not checked, so a link may point at something that does not exist yet or at
    // itself; follow deals with both when the link is used.
    link->link_target = target;
    link->link_reported = reported;
}

void make_unaddressable_entry(const std::string& directory, const std::string& name,
                              bool is_directory, const std::string& contents) {
    fs::make_tree(directory);
    fs::Lookup dir = fs::lookup(directory);
    if (!dir.node || !dir.node->directory) {
        return;
    }
    // The name goes straight into the tree without passing parse, so it can be one that parse
    // refuses, such as "A:B". Such an entry shows up in a listing, yet no path text leads to it.
    std::shared_ptr<fs::Node> entry = fs::add_child(*dir.node, name, is_directory);
    entry->attributes = is_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    entry->data = contents;
}

void hold_file(const std::string& path, FileHold how) {
    fs::add_hold(path, how, 0);
}

void release_file(const std::string& path) {
    // Releases the path whoever holds it, and records the release only if a hold was really
    // removed.
    if (fs::end_hold(path, 0, true)) {
        record_bookkeeping("released " + kernel::quoted(path));
    }
}

}  // namespace win32sim
