/*
 * A list of texts with attached objects that reports its changes: each method that alters items_
 * does so first and then calls Changed, so an OnChange handler sees the finished list.
 */
#include "platform/ui/strings.h"

#include <algorithm>
#include <stdexcept>

int TStringList::AddObject(std::string text, std::shared_ptr<void> object) {
    items_.push_back({std::move(text), std::move(object)});
    Changed();
    return Count() - 1;
}

void TStringList::Insert(int index, std::string text, std::shared_ptr<void> object) {
    // Out-of-range positions are pulled in: with 3 entries, 9 appends and -1 goes to the front.
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, {std::move(text), std::move(object)});
    Changed();
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw std::out_of_range("list index out of range");
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // An empty list has nothing to report.
    if (items_.empty())
        return;
    items_.clear();
    Changed();
}

void TStringList::SetStrings(int index, std::string text) {
    items_.at(index).text = std::move(text);
    Changed();
}

int TStringList::IndexOf(const std::string& text) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].text == text)
            return i;
    return -1;
}

std::vector<std::string> TStringList::ToVector() const {
    std::vector<std::string> out;
    for (const Item& item : items_)
        out.push_back(item.text);
    return out;
}

void TStringList::Assign(const std::vector<std::string>& texts) {
    items_.clear();
    for (const std::string& text : texts)
        items_.push_back({text, nullptr});
    // One notification for the whole replacement; the new entries carry no objects.
    Changed();
}
