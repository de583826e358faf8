/*
 * Checks the headless canvas through what it leaves behind: drawing calls append to one trace text
 * in call order, each with the colours set before it, and text is measured without a real font.
 * The colour helpers that the trace format reflects are tested last.
 */
#include <gtest/gtest.h>

#include "platform/ui/canvas.h"

namespace {

TEST(HeadlessCanvas, RecordsFillsTextsAndImagesWithTheirColours) {
    THeadlessCanvas canvas;
    canvas.Brush().Color = clInfoBk;
    canvas.FillRect(Rect(0, 0, 57, 18));
    canvas.Font().SetColor(clRed);
    canvas.TextOut(2, 2, "Ca");
    TBitmap picture;
    picture.SetSource("imgObserv");
    picture.SetSize(16, 16);
    picture.SetTransparent(true);
    picture.SetTransparentColor(clOlive);
    // Right and bottom are position plus size: a 16 by 16 picture at 1,0 ends at 17,16.
    canvas.Draw(1, 0, picture);
    canvas.StretchDraw(Rect(1, 20, 17, 40), picture);
    // A system colour is written as its index with an s, other colours as red, green, blue.
    EXPECT_EQ(canvas.Trace(),
              "fill(0,0,57,18 #24s);text(2,2 'Ca' #FF0000);draw(1,0,17,16 'imgObserv' "
              "t=#808000);draw(1,20,17,40 'imgObserv' t=#808000);");
    ASSERT_NE(canvas.LastText(), nullptr);
    EXPECT_EQ(canvas.LastText()->text, "Ca");
}

TEST(HeadlessCanvas, MeasuresCodePointsWithAFixedMetric) {
    THeadlessCanvas canvas;
    EXPECT_EQ(canvas.TextWidth(""), 0);
    EXPECT_EQ(canvas.TextWidth("12"), 14);
    // Seven units per code point: 3 * 7 = 21, where bytes would give 28.
    EXPECT_EQ(canvas.TextWidth("Vôo"), 21); // three characters, four bytes
    EXPECT_EQ(canvas.TextHeight("x"), THeadlessCanvas::LineHeight);
}

TEST(Colours, RedIsTheLowByteAndSystemColoursKeepTheirIndex) {
    EXPECT_EQ(RGBColor(255, 0, 0), 255u);
    EXPECT_EQ(clBlue, 0xFF0000u);
    EXPECT_TRUE(IsSystemColor(clInfoBk));
    EXPECT_EQ(SystemColorIndex(clInfoBk), 24);
    EXPECT_EQ(SystemColorIndex(clHighlight), 13);
    EXPECT_EQ(SystemColorIndex(clCaptionText), 9);
    EXPECT_FALSE(IsSystemColor(clWhite));
    EXPECT_EQ(ColorToText(RGBColor(0, 128, 0)), "#008000");
}

} // namespace
