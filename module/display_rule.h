#pragma once
// The main screen fills a 640 × 480 display; on any other it keeps its designed size.
class TForm;

bool IsSmallDisplay();
// Maximized on a 640 × 480 display, normal (neither maximized nor minimized) otherwise.
void ApplyDisplayRule(TForm& form);
