/*
 * Small independent functions for code texts, grid columns and enabling controls, none of which
 * keeps any state.
 */
#include "module/host/helpers.h"

#include "platform/data/data_packet.h"
#include "platform/data/text.h"
#include "platform/ui/control.h"
#include "platform/ui/dbgrid.h"

std::string Ajusta(const std::string& code, int width) {
    std::string trimmed = Trim(code);
    // A blank code stays empty and is not filled up to zeros.
    if (trimmed.empty())
        return trimmed;
    for (char c : trimmed)
        if (c < '0' || c > '9')
            return trimmed;
    if (static_cast<int>(trimmed.size()) >= width)
        return trimmed;
    // The length test above keeps this count positive: "12" with width 4 gets two zeros and
    // becomes "0012".
    return std::string(width - trimmed.size(), '0') + trimmed;
}

bool EmptyString(const std::string& text) {
    return Trim(text).empty();
}

int IndiceCol(const TDBGrid& grid, const std::string& fieldName) {
    const TDBGridColumns& columns = grid.Columns();
    // If several columns show the same field, the leftmost index is returned.
    for (int i = 0; i < columns.Count(); ++i)
        if (SameText(columns[i].FieldName(), fieldName))
            return i;
    return -1;
}

void SetChildEnabled(TWinControl& container, bool enabled) {
    for (TControl* child : container.ChildControls())
        child->SetEnabled(enabled);
}
