// The toast notification as Windows PowerShell receives it: the toast
// document, the script that shows it and the hidden script host's arguments.
// Building them is plain text work, kept apart from starting the process so
// that every byte can be checked without Windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gt {

// The ToastGeneric document with one title line and one body line.
std::string toastXML(const std::string& title, const std::string& body);

// UTF-16 little-endian bytes of a UTF-8 text, without a byte-order mark; a
// byte that is not valid UTF-8 becomes U+FFFD.
std::string utf16LE(std::string_view text);


// The five-line script that shows the toast under the notifier id
// "GravadorTavu".
std::string toastScript(const std::string& title, const std::string& body);

// The arguments for "powershell.exe" (the program itself not included): the
// script travels encoded, so no text of the toast is ever parsed as part of a
// command line.
std::vector<std::string> toastArguments(const std::string& title, const std::string& body);

}  // namespace gt
