/*
 * Plays the person for tests: a modal form goes to a queued or default handler, property changes
 * are logged while recording is on, and text is measured with a fixed character width. Focus and
 * form visibility notices are ignored.
 */
#include "platform/ui/headless_widgetset.h"

#include "platform/data/data_packet.h"
#include "platform/ui/canvas.h"
#include "platform/ui/form.h"
#include "platform/ui/ui_errors.h"

void THeadlessWidgetSet::PropertyChanged(TComponent& component, TProp prop) {
    if (recording_)
        changes_.push_back(component.Name() + "." + PropName(prop));
}

void THeadlessWidgetSet::ComponentDestroyed(TComponent&) {}

void THeadlessWidgetSet::FocusChanged(TForm&, TWinControl*) {}

void THeadlessWidgetSet::FormShown(TForm&) {}

void THeadlessWidgetSet::FormHidden(TForm&) {}

void THeadlessWidgetSet::RunModal(TForm& form) {
    ModalHandler handler;
    if (!modalQueue_.empty()) {
        // Taken off the queue before it runs, so a handler that opens another modal form gets the
        // next entry, not itself.
        handler = std::move(modalQueue_.front());
        modalQueue_.pop_front();
    } else if (defaultModal_) {
        handler = defaultModal_;
    } else {
        throw EHeadlessScriptError("The form '" + form.Name() +
                                   "' was shown modally but the test queued no handler for it");
    }
    handler(form);
    // Lets a result the handler set close the form; if OnClose refuses with caNone, the check
    // below raises.
    form.CheckModalEnd();
    if (!form.ModalDone())
        throw EHeadlessScriptError("The handler of the modal form '" + form.Name() +
                                   "' returned with the form still open");
}

int THeadlessWidgetSet::TextWidth(const std::string& text) {
    return static_cast<int>(Utf8Length(text)) * THeadlessCanvas::CharWidth;
}

void THeadlessWidgetSet::Reset() {
    modalQueue_.clear();
    defaultModal_ = nullptr;
    errors_.clear();
    changes_.clear();
    recording_ = false;
    cursor_ = TCursor::crDefault;
}
