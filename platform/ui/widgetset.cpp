/*
 * Turns a property value into its name by using the enum value as an index into a table.
 */
#include "platform/ui/widgetset.h"

const char* PropName(TProp prop) {
    static const char* const names[] = {
        "Text",        "Caption",      "Enabled",     "Visible",    "Color",      "Font",
        "Hint",        "Bounds",       "Align",       "Parent",     "TabOrder",   "TabStop",
        "Checked",     "Items",        "ItemIndex",   "EditMask",   "MaxLength",  "ReadOnly",
        "CharCase",    "PasswordChar", "Selection",   "ActivePage", "TabVisible", "Picture",
        "Columns",     "Options",      "GridCell",    "EditorMode", "GridData",   "ShortCut",
        "WindowState", "FormStyle",    "ModalResult", "Cursor",     "Repaint"};
    // Catches a missing or extra name, not two swapped ones: the table has to follow the order of
    // TProp.
    static_assert(sizeof names / sizeof names[0] == static_cast<int>(TProp::Count_),
                  "every property has a name");
    return names[static_cast<int>(prop)];
}
