#pragma once
// Small helpers of the host library.
#include <string>

class TDBGrid;
class TWinControl;

// A code brought to its column width: a code of digits only is zero-filled on the left to
// the width ("1" → "0001" for a branch, width 4); any other code is kept as typed, without
// surrounding blanks ("SP1 " → "SP1"). Codes already as wide or wider are not cut.
std::string Ajusta(const std::string& code, int width);

// True for an empty text or one of blanks only.
bool EmptyString(const std::string& text);

template <class T> T iif(bool condition, T whenTrue, T whenFalse) {
    return condition ? whenTrue : whenFalse;
}
inline std::string iif(bool condition, const std::string& whenTrue, const std::string& whenFalse) {
    return condition ? whenTrue : whenFalse;
}

// The index of the grid column showing the field (case-insensitive), -1 when none does.
int IndiceCol(const TDBGrid& grid, const std::string& fieldName);

// Enable or disable the container's own children (what they contain follows them).
void SetChildEnabled(TWinControl& container, bool enabled);
