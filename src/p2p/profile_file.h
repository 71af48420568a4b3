#pragma once
// Profile files ("[section]" and "key = value" lines) and the library's file
// log. Nothing in the transport calls them; they are kept for tools.
//
// Writers build the new file as a temporary file in the temporary folder
// ($TMPDIR, else /tmp) and then replace the file with it; they write nowhere
// else. Not thread-safe against concurrent writers of one file.
#include <cstddef>

namespace norvale::p2p {

// Skips leading spaces and tabs and cuts trailing spaces, tabs, CR and LF in
// place; returns the first kept character.
char* trim(char* text);
// The last occurrence of c in text, or nullptr.
char* myrindex(char* text, char c);

// Converts the value of the first matching key with a scanf format: the
// number of values converted, 0 when the key is absent, -1 when the file
// cannot be opened. Section and key names compare without regard to case.
int GetProfileItem(const char* path, const char* section, const char* key, const char* scan_format, ...);
// Writes "section key value\n" for each key of the section into out (at most
// capacity bytes, always terminated): 1 the section exists, 0 it does not, -1
// the file cannot be opened.
int GetProfileSection(const char* path, const char* section, char* out, size_t capacity);
// Sets key=value (value formatted, at most 2047 characters) in the section,
// adding the section when it is missing: 0; -1 the temporary file cannot be
// created; -2 the file cannot be opened or replaced.
int WriteProfileItem(const char* path, const char* section, const char* key, const char* print_format, ...);
// Removes the first key line of the section: 0; -1 the temporary file cannot
// be created; -2 the file cannot be opened or replaced.
int RemoveProfileItem(const char* path, const char* section, const char* key);

// 0 (start) lets PPPP_Log write.
extern int PPPP_LOG_OFF;
// Appends "[YYYY-MM-DD HH:MM:SS]Loging - <message>" to "<folder>/<DD><HH>.log"
// (local day of month and hour); the line is cut to 256 bytes.
void PPPP_Log(const char* folder, const char* format, ...);

}  // namespace norvale::p2p
