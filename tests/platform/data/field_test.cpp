/*
 * Checks how a field turns its stored value into display text, edit text and typed reads, and how
 * text written to it becomes a value of its kind. The field tests work on a real TClientDataSet,
 * since a field takes writes only while its set is in edit or insert state; OneField prepares such
 * a set. The field tables use a fresh set for each case, so no value carries over. Several tests
 * also check that a refused write leaves the old value in place.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/data/dataset.h"
#include "platform/data/datetime.h"
#include "platform/data/exceptions.h"
#include "platform/data/field.h"

namespace {

// Rounding goes by the decimal digits, half away from zero: the double nearest to 1.005 lies
// slightly below it, yet -1.005 gives -1.01, and 0.125 gives 0.13. A result that rounds to zero
// drops its minus sign, so -0.001 gives 0.00.
TEST(FormatFloat, FollowsThePattern) {
    // A # shows nothing for a missing digit where 0 shows a zero, so 0 under ###% is just %. The
    // percent sign is plain text and does not scale: 85 gives 85%. Digits beyond the pattern are
    // kept, as in 1:12345. Up to three sections part positive, negative and zero values.
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"0.00", 12.5, "12.50"},
        {"0.00", 0, "0.00"},
        {"0.00", -1.005, "-1.01"},
        {"0.00", -0.001, "0.00"},
        {"#0.00", 0.5, "0.50"},
        {"#0.00", 1234.567, "1234.57"},
        {"0.000", 1.2345, "1.235"},
        {"0.000", 2, "2.000"},
        {"###%", 85, "85%"},
        {"###%", 12.5, "13%"},
        {"###%", 0, "%"},
        {"###%", 1250, "1250%"},
        {"1:###0", 6, "1:6"},
        {"1:###0", 0, "1:0"},
        {"1:###0", 12345, "1:12345"},
        {"###0", 1234.5, "1235"},
        {"###0", 0.4, "0"},
        {"###0", -7, "-7"},
        {"#.##", 0.5, ".5"},
        {"0.##", 3, "3"},
        {"0.##", 3.14159, "3.14"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 999, "999"},
        {"'R$ '0.00", 3, "R$ 3.00"},
        {"0.00;(0.00)", -2, "(2.00)"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"00", 7, "07"},
        {"0", 2.5, "3"},
        {"0.00", 0.125, "0.13"},
        {"0.0", 9.96, "10.0"},
        {"", 0.1, "0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.text) << c.pattern << " " << c.value;
}

// A set in edit state on one row holding one field, for the field's own behaviour.
struct OneField {
    TClientDataSet ds;
    TField* field;
    OneField(FieldKind kind, int size = 0) {
        // The field is added before Open because an open set refuses new fields. The set holds the
        // field, so the pointer is good only as long as this object lives.
        field = &ds.AddField("F", kind, size);
        ds.Open();
        // Append supplies the one row and puts the set in insert state, so writes are accepted.
        ds.Append();
    }
};

TEST(Field, TextFormsByKindAndFormat) {
    struct Case {
        const char* name;
        FieldKind kind;
        // The display format does not reach the edit text: 12.5 under 0.00 is shown as 12.50 and
        // edited as 12.5. For a boolean it holds the words for true and false. A null gives empty
        // text even under 0.00.
        const char* displayFormat;
        const char* editFormat;
        Variant value;
        const char* displayText;
        const char* text;
    } cases[] = {
        {"null number", FieldKind::Number, "0.00", "", Variant(), "", ""},
        {"null text", FieldKind::Text, "", "", Variant(), "", ""},
        {"quantity", FieldKind::Number, "0.00", "", 12.5, "12.50", "12.5"},
        {"requested", FieldKind::Number, "#0.00", "", 0.5, "0.50", "0.5"},
        {"unit price", FieldKind::Number, "0.000", "", 1.5, "1.500", "1.5"},
        {"loading", FieldKind::Number, "###%", "###%", 85, "85%", "85%"},
        {"fixed proportion", FieldKind::Number, "1:###0", "1:###0", 3, "1:3", "1:3"},
        {"no format", FieldKind::Number, "", "", 0.1, "0.1", "0.1"},
        {"whole number", FieldKind::Number, "", "", 12.0, "12", "12"},
        {"integer", FieldKind::Integer, "###0", "", 42, "42", "42"},
        {"date", FieldKind::DateTime, "", "", Variant::FromDateTime(EncodeDate(2026, 12, 18)),
         "18/12/2026", "18/12/2026"},
        {"date formatted", FieldKind::DateTime, "dd/mm/yyyy hh:nn", "",
         Variant::FromDateTime(EncodeDate(2026, 12, 18) + EncodeTime(4, 30)), "18/12/2026 04:30",
         "18/12/2026 04:30:00"},
        {"boolean", FieldKind::Boolean, "Sim;Não", "", true, "Sim", "True"},
        {"text", FieldKind::Text, "", "", "Açúcar", "Açúcar", "Açúcar"},
    };
    for (const auto& c : cases) {
        OneField one(c.kind, c.kind == FieldKind::Text ? 10 : 0);
        one.field->SetDisplayFormat(c.displayFormat);
        one.field->SetEditFormat(c.editFormat);
        one.field->SetAsVariant(c.value);
        EXPECT_EQ(one.field->DisplayText(), c.displayText) << c.name;
        EXPECT_EQ(one.field->Text(), c.text) << c.name;
    }
}

TEST(Field, SetAsStringConvertsToTheKind) {
    struct Case {
        FieldKind kind;
        const char* text;
        Variant stored;
    } cases[] = {
        {FieldKind::Number, "12,5", 12.5},
        {FieldKind::Number, "12.5", 12.5},
        {FieldKind::Number, " 7 ", 7.0},
        {FieldKind::Number, "", Variant()},
        {FieldKind::Integer, "42", 42},
        {FieldKind::SmallInt, "-3", -3},
        {FieldKind::Text, "", Variant()},
        {FieldKind::Text, "ABC", "ABC"},
        {FieldKind::DateTime, "18/12/2026", Variant::FromDateTime(EncodeDate(2026, 12, 18))},
        {FieldKind::DateTime, "18/12/2026 04:30",
         Variant::FromDateTime(EncodeDate(2026, 12, 18) + EncodeTime(4, 30))},
        {FieldKind::Boolean, "True", true},
    };
    for (const auto& c : cases) {
        OneField one(c.kind, 10);
        one.field->SetAsString(c.text);
        EXPECT_EQ(one.field->AsVariant(), c.stored)
            << FieldKindName(c.kind) << " '" << c.text << "'";
        // Equality alone is not enough, because an integer variant equals a double of the same
        // value: " 7 " written to a Number field must be stored as the double 7.0.
        EXPECT_EQ(one.field->AsVariant().Type(), c.stored.Type()) << c.text;
    }
}

TEST(Field, BadTextRaisesAConvertErrorNamingTheText) {
    struct Case {
        FieldKind kind;
        const char* valid;
        const char* text;
    } cases[] = {
        {FieldKind::Number, "1", "abc"},
        {FieldKind::Number, "1", "12,5,1"},
        {FieldKind::Integer, "1", "12,5"},
        {FieldKind::Integer, "1", "x1"},
        {FieldKind::DateTime, "01/01/2026", "31/02/2026"},
        {FieldKind::DateTime, "01/01/2026", "2026"},
        {FieldKind::Boolean, "True", "maybe"},
    };
    for (const auto& c : cases) {
        OneField one(c.kind);
        // A good value goes in first, so that a rejected text that cleared or overwrote the field
        // would show up in the last check.
        one.field->SetAsString(c.valid);
        Variant before = one.field->AsVariant();
        ASSERT_FALSE(before.IsNull()) << c.valid;
        try {
            one.field->SetAsString(c.text);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
        EXPECT_EQ(one.field->AsVariant(), before) << c.text;
    }
}

TEST(Field, FormattedNumbersReadBackInTheirShownForm) {
    OneField one(FieldKind::Number);
    // The plain text of the edit format is taken off when a text is read: 1:4 gives 4 and 60%
    // gives 60. Text without it is taken too, so 70 also works.
    one.field->SetEditFormat("1:###0");
    one.field->SetAsString("1:4");
    EXPECT_EQ(one.field->AsFloat(), 4);
    one.field->SetEditFormat("###%");
    one.field->SetAsString("60%");
    EXPECT_EQ(one.field->AsFloat(), 60);
    one.field->SetAsString("70");
    EXPECT_EQ(one.field->AsFloat(), 70);
    EXPECT_THROW(one.field->SetAsString("x%"), EConvertError);
}

TEST(Field, TextLongerThanTheSizeIsRefusedNotCut) {
    OneField one(FieldKind::Text, 4);
    one.field->SetAsString("ÇÃOÉ"); // four code points, eight bytes
    EXPECT_EQ(one.field->AsString(), "ÇÃOÉ");
    try {
        one.field->SetAsString("ABCDE");
        FAIL() << "a text over the size was accepted";
    } catch (const EDatabaseError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("ABCDE"), std::string::npos) << message;
        EXPECT_NE(message.find("4 characters"), std::string::npos) << message;
        EXPECT_NE(message.find("F"), std::string::npos) << message;
    }
    EXPECT_EQ(one.field->AsString(), "ÇÃOÉ");
    // A write through a variant is held to the same limit: four characters fit and the fifth is
    // refused.
    EXPECT_THROW(one.field->SetAsVariant("ÇÃOÉx"), EDatabaseError);
}

TEST(Field, WritesNeedEditOrInsertStateAndAWritableField) {
    TClientDataSet ds;
    TField& f = ds.AddField("QTY", FieldKind::Number);
    EXPECT_TRUE(f.IsNull()); // closed: reads give null
    EXPECT_EQ(f.DisplayText(), "");
    ds.Open();
    ds.Append();
    f.SetAsFloat(1);
    ds.Post();
    // Each of these ways of writing is tried in browse state. Text that is not a number must raise
    // EDatabaseError here just as good text does.
    std::vector<std::function<void()>> writes = {
        [&] { f.SetAsFloat(2); },
        [&] { f.SetAsString("2"); },
        [&] { f.SetAsString("not a number"); },
        [&] { f.Clear(); },
        [&] { f.SetAsVariant(Variant(2)); },
    };
    for (std::size_t i = 0; i < writes.size(); ++i)
        EXPECT_THROW(writes[i](), EDatabaseError) << "write " << i << " in browse state";
    EXPECT_EQ(f.AsFloat(), 1);
    f.SetReadOnly(true);
    // The set is put in edit state so that the read-only flag is the one reason left for the
    // refusal.
    ds.Edit();
    EXPECT_THROW(f.SetAsFloat(3), EDatabaseError);
    EXPECT_EQ(f.AsFloat(), 1);
}

TEST(Field, OnChangeFiresWhenAWriteChangesTheValue) {
    TClientDataSet ds;
    TField& f = ds.AddField("CODE", FieldKind::Text, 4);
    std::string trace;
    f.OnChange = [&](TField& changed) { trace += changed.AsString() + ";"; };
    // Runs inside Append, so the new row's default is the first change in the trace. The
    // lower-case name still finds CODE.
    ds.OnNewRecord = [&](TClientDataSet& set) { set.FieldByName("code").SetAsString("N"); };
    ds.Open();
    ds.Append();
    f.SetAsString("N"); // same value: no event
    f.SetAsString("A");
    f.Clear();
    f.SetAsString(""); // null again: no event
    // N comes from OnNewRecord, A from the second write, and the lone semicolon from Clear, after
    // which the field reads as empty text.
    EXPECT_EQ(trace, "N;A;;");
}

TEST(Field, DesignSettings) {
    TClientDataSet ds;
    TField& code = ds.AddField("CDSERVICO", FieldKind::Text, 10);
    TField& qty = ds.AddField("QTATUAPRODSP", FieldKind::Number);
    // Without a label of its own the field shows its name. In the same way the width of a text
    // field starts at its size, here 10.
    EXPECT_EQ(code.DisplayLabel(), "CDSERVICO");
    code.SetDisplayLabel("Código");
    EXPECT_EQ(code.DisplayLabel(), "Código");
    EXPECT_EQ(code.DisplayWidth(), 10);
    qty.SetDisplayWidth(12);
    EXPECT_EQ(qty.DisplayWidth(), 12);
    EXPECT_TRUE(code.Visible());
    code.SetVisible(false);
    EXPECT_FALSE(code.Visible());
    code.SetEditMask("!99:99;0; ");
    EXPECT_EQ(code.EditMask(), "!99:99;0; ");
    qty.SetTag(1);
    EXPECT_EQ(qty.Tag(), 1);
    EXPECT_EQ(qty.Index(), 1);
    // The addresses are compared to show that the same field object is found whatever the letter
    // case. AddField ignores case likewise, so cdservico collides with CDSERVICO.
    EXPECT_EQ(&ds.FieldByName("qtatuaprodsp"), &qty);
    EXPECT_EQ(ds.FindField("nothing"), nullptr);
    EXPECT_THROW(ds.FieldByName("nothing"), EDatabaseError);
    EXPECT_THROW(ds.AddField("cdservico", FieldKind::Text, 4), EDatabaseError);
    ds.Open();
    EXPECT_THROW(ds.AddField("LATE", FieldKind::Number), EDatabaseError);
}

TEST(Field, OnGetTextReplacesTheShownAndEditedText) {
    OneField one(FieldKind::Number);
    one.field->SetDisplayFormat("0.00");
    one.field->SetAsFloat(2);
    // The handler gets the text already formatted, 2.00 for display and 2 for editing, and what it
    // leaves in the string is used.
    one.field->OnGetText = [](TField&, std::string& text, bool display) {
        text = (display ? "shown " : "edited ") + text;
    };
    EXPECT_EQ(one.field->DisplayText(), "shown 2.00");
    EXPECT_EQ(one.field->Text(), "edited 2");
}

TEST(Field, ReadsConvertTheStoredValue) {
    // Reading as an integer sends 2.5 to 2, unlike FormatFloat, which writes 2.5 under the pattern
    // 0 as 3.
    OneField one(FieldKind::Number);
    one.field->SetAsFloat(2.5);
    EXPECT_EQ(one.field->AsInteger(), 2); // half to even
    EXPECT_EQ(one.field->AsString(), "2.5");
    one.field->SetAsFloat(3.5);
    EXPECT_EQ(one.field->AsInteger(), 4);
    OneField text(FieldKind::Text, 10);
    text.field->SetAsString("12,5");
    EXPECT_EQ(text.field->AsFloat(), 12.5);
    // A text field stores abc without complaint; the error comes only when it is read as a number.
    text.field->SetAsString("abc");
    EXPECT_THROW(text.field->AsFloat(), EConvertError);
}

} // namespace
