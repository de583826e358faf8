/*
 * SetUp replaces the dialogs and resets UI state that outlives a single test, and TearDown fails a
 * test that leaves scripted steps unused or a busy level open.
 */
#pragma once
// Fresh scripted dialogs, headless UI and busy depth for each test.
#include <gtest/gtest.h>

#include "module/host/busy.h"
#include "module/host/dialogs.h"
#include "module/host/scripted_dialogs.h"
#include "platform/data/exceptions.h"
#include "platform/ui/application.h"
#include "platform/ui/headless_widgetset.h"

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDialogs(std::make_unique<TScriptedDialogs>());
        Application->SetWidgetSet(nullptr);
        HeadlessUI().Reset();
        // TearDown only reports a nonzero depth, so levels left by a failed test are unwound here.
        while (ShowAviDepth() > 0)
            DeactiveShowAvi();
    }
    void TearDown() override {
        EXPECT_EQ(Dialogs_().Pending(), 0) << "scripted dialog steps left unused";
        EXPECT_EQ(ShowAviDepth(), 0);
        Application->FreeReleasedForms();
    }
    TScriptedDialogs& Dialogs_() { return ScriptedDialogs(); }
};
