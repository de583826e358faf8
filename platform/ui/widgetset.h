#pragma once
// TWidgetSet: what renders the controls. Controls tell it every property they change; a
// rendering widget set (the desktop's Qt one) mirrors those properties in real widgets and
// turns real input into the controls' User* operations, the same ones tests call. The
// headless widget set is the default.
#include <string>

#include "platform/ui/graphics.h"

class TComponent;
class TForm;
class TWinControl;

// Every property a control, menu item or grid column can change.
enum class TProp {
    Text,    // edit, memo, combo text
    Caption, // label, button, panel, group, form, page, menu item (with & keys)
    Enabled,
    Visible,
    Color,
    Font,
    Hint,
    Bounds,
    Align,
    Parent,
    TabOrder,
    TabStop,
    Checked, // check box, radio button, menu item
    Items,   // combo items, menu item children
    ItemIndex,
    EditMask,
    MaxLength,
    ReadOnly,
    CharCase,
    PasswordChar,
    Selection, // caret and selection of an edit
    ActivePage,
    TabVisible,
    Picture,
    Columns,  // grid columns (any column property)
    Options,  // grid options
    GridCell, // grid current row or column
    EditorMode,
    GridData, // grid rows or current row values
    ShortCut,
    WindowState,
    FormStyle,
    ModalResult,
    Cursor,
    Repaint,
    Count_ // keep last
};
const char* PropName(TProp prop);

enum class TCursor { crDefault, crHourGlass };

class TWidgetSet {
public:
    virtual ~TWidgetSet() = default;

    virtual void PropertyChanged(TComponent& component, TProp prop) = 0;
    // The component is going away; forget everything kept for it.
    virtual void ComponentDestroyed(TComponent& component) = 0;
    virtual void FocusChanged(TForm& form, TWinControl* control) = 0;
    virtual void FormShown(TForm& form) = 0;
    virtual void FormHidden(TForm& form) = 0;
    // Run the form's modal loop; return once the form has a modal result (or raise).
    virtual void RunModal(TForm& form) = 0;
    virtual void ProcessMessages() = 0;
    // How the application shows an error nobody caught.
    virtual void ShowError(const std::string& message) = 0;
    virtual void CursorChanged(TCursor cursor) = 0;
    // Text width for layout decisions outside painting (default column widths).
    virtual int TextWidth(const std::string& text) = 0;
    virtual TColor ResolveColor(TColor color) {
        return IsSystemColor(color) ? DefaultSystemColorRGB(SystemColorIndex(color)) : color;
    }
};
