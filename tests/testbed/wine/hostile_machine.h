// What the hostile-machine runs need beside the driver: registry links, files of the user's and
// the system's that must come through a run byte for byte, and VL95UNST's own run log.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace hostile {

// ---- Registry links (HKEY_CURRENT_USER) ---------------------------------------------------
// Makes `key` a registry link to `target` (both below HKEY_CURRENT_USER); false when the
// system would not.
bool make_registry_link(const std::string& key, const std::string& target);
bool is_registry_link(const std::string& key);
// Removes the link itself, never what it leads to; a missing key is fine.
void delete_registry_link(const std::string& key);
// The registry's full name of a key: HKEY_CURRENT_USER\Software\...
std::string full_key_name(HKEY root, const std::string& key);

// ---- Files that must not change -----------------------------------------------------------
// Remembers the names in folders and the bytes of files, and tells afterwards what differs.
class Untouchables {
public:
    // A folder whose names must stay (but for `may_change`, compared in any case); recursive
    // folders are compared with everything below them, names and bytes.
    void add_folder(const std::string& folder, std::vector<std::string> may_change = {});
    void add_tree(const std::string& folder);
    void add_file(const std::string& path);
    // Takes the picture now.
    void remember();
    // One line per difference from the picture; empty when all is as it was.
    std::vector<std::string> differences() const;

private:
    struct Folder {
        std::string path;
        std::vector<std::string> may_change;
        bool tree;
        std::vector<std::string> names;
        std::map<std::string, std::string> bytes;  // of the tree's files
    };
    std::vector<Folder> folders_;
    std::map<std::string, std::string> files_;  // path -> bytes ("<missing>" when none)
    std::vector<std::string> file_order_;
};

// The names directly inside a folder (not "." and ".."), sorted.
std::vector<std::string> names_in(const std::string& folder);

// ---- The run log --------------------------------------------------------------------------
std::string run_log_path();  // VL95UNST.LOG in the Windows temporary folder
std::vector<std::string> run_log_lines();
// The log names this `kind` ("Left file", "Left folder", "Left registry", ...) for `path`:
// a line "<kind> <path>" followed by ":" , a blank or the line's end; the path in any case.
bool log_names(const std::vector<std::string>& lines, const std::string& kind,
               const std::string& path);
// Any line that begins with `prefix` (in any case).
bool log_has_prefix(const std::vector<std::string>& lines, const std::string& prefix);

bool same_text_ignoring_case(const std::string& a, const std::string& b);

}  // namespace hostile
