#pragma once
// A form on a fresh headless UI, and a trace that event handlers append to.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/data/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/headless_widgetset.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->SetWidgetSet(nullptr);
        HeadlessUI().Reset();
        Screen->SetSize(1024, 768);
        form = std::make_unique<TForm>(nullptr, "frmTest");
    }
    void TearDown() override {
        form.reset();
        Application->FreeReleasedForms();
    }

    // Builds a control on the test form, inside `parent` (the form when none).
    template <class T> T& Add(const std::string& name, TWinControl* parent = nullptr) {
        T& control = form->Make<T>(name);
        control.SetParent(parent ? parent : form.get());
        return control;
    }
    // Handlers that write "Enter:name;" and "Exit:name;" into the trace.
    void TraceFocus(TWinControl& control) {
        control.OnEnter = [this](TComponent* s) { trace += "Enter:" + s->Name() + ";"; };
        control.OnExit = [this](TComponent* s) { trace += "Exit:" + s->Name() + ";"; };
    }
    const std::vector<std::string>& Errors() { return HeadlessUI().ShownErrors(); }

    std::unique_ptr<TForm> form;
    std::string trace;
};
