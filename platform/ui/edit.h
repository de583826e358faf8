#pragma once
// Text edits: single-line edits (optionally masked, see editmask.h) and memos.
//
// Text() is the stored value (without the mask's literals when the mask says so); EditText()
// what the person sees. Writing Text from code fires OnChange when the text changes, like
// typing does. Entering the edit selects all its text, so typing replaces it.
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/editmask.h"

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TCustomEdit : public TWinControl {
public:
    TCustomEdit(TComponent* owner, std::string name);

    std::string Text() const;
    void SetText(const std::string& text);
    std::string EditText() const; // with literals and blanks while masked
    void Clear() { SetText(std::string()); }

    // Characters the person may type; 0: no limit. Text from code is not cut.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase charCase);
    char32_t PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char32_t c);
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // Selection in characters.
    int SelStart() const { return selStart_; }
    int SelLength() const { return selLength_; }
    void SetSelStart(int start);
    void SetSelLength(int length);
    void SelectAll();
    std::string SelText() const;
    // Where the person's pointer put the caret. In a masked edit the caret never lands past
    // the first free position (the slot after the last character given), so that typing
    // after a click into an empty or partly filled field starts where the text ends.
    void UserPlaceCaret(int position);
    // Masked: the first slot after the last one holding a character; the text's end otherwise.
    int FirstFreePosition() const;

    TNotifyEvent OnChange;

    void DoEnter() override;
    void DoExit() override;

protected:
    const std::string& Mask() const { return maskText_; }
    void SetMask(const std::string& mask);
    // Before each change the person makes; false refuses it (a data-aware edit puts its set
    // into edit here, and refuses when it cannot).
    virtual bool BeginUserEdit() { return !readOnly_; }
    // After every text change (code or person): fires OnChange.
    virtual void Change();
    // Replace the text without OnChange (a data-aware edit showing its field).
    void LoadText(const std::string& text);

    void DefaultKeyDown(int& key, TShiftState shift) override;
    void DefaultKeyPress(char32_t& key) override;
    virtual void InsertChar(char32_t c);

private:
    std::u32string Convert(const std::string& text) const;
    char32_t ApplyCase(char32_t c) const;
    void ReplaceSelection(const std::u32string& with);
    void DeleteBack();
    void DeleteForward();
    void Commit(std::u32string chars, int caret);

    std::u32string chars_; // masked: one per mask position
    TEditMask mask_;
    std::string maskText_;
    int maxLength_ = 0;
    bool readOnly_ = false, modified_ = false;
    TEditCharCase charCase_ = TEditCharCase::ecNormal;
    char32_t passwordChar_ = 0;
    int selStart_ = 0, selLength_ = 0;
};

class TEdit : public TCustomEdit {
public:
    TEdit(TComponent* owner, std::string name);
};

class TMaskEdit : public TCustomEdit {
public:
    TMaskEdit(TComponent* owner, std::string name);
    const std::string& EditMask() const { return Mask(); }
    void SetEditMask(const std::string& mask) { SetMask(mask); }
};

// A multi-line edit: Enter starts a new line; Lines() splits the text at line ends.
class TMemo : public TCustomEdit {
public:
    TMemo(TComponent* owner, std::string name);
    std::vector<std::string> Lines() const;

protected:
    void DefaultKeyPress(char32_t& key) override;
    bool WantsDialogKey(int key) const override { return key == VK_RETURN; }
};
