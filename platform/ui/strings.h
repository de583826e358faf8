#pragma once
// TStringList: texts with an optional object attached to each (the segment list keeps one
// key object per entry). The list shares ownership of the objects: clearing it lets them go.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const std::string& Strings(int index) const { return items_.at(index).text; }
    const std::string& operator[](int index) const { return Strings(index); }
    const std::shared_ptr<void>& Objects(int index) const { return items_.at(index).object; }
    // The object of an entry as the type it was added with (nullptr when none).
    template <class T> T* ObjectAs(int index) const {
        return static_cast<T*>(items_.at(index).object.get());
    }

    int Add(std::string text) { return AddObject(std::move(text), nullptr); }
    int AddObject(std::string text, std::shared_ptr<void> object);
    void Insert(int index, std::string text, std::shared_ptr<void> object = nullptr);
    void Delete(int index);
    void Clear();
    void SetStrings(int index, std::string text);
    int IndexOf(const std::string& text) const; // exact match; -1 when absent
    std::vector<std::string> ToVector() const;
    void Assign(const std::vector<std::string>& texts);

    // Every change (the owning control tells its widget set).
    std::function<void()> OnChange;

private:
    struct Item {
        std::string text;
        std::shared_ptr<void> object;
    };
    void Changed() {
        if (OnChange)
            OnChange();
    }
    std::vector<Item> items_;
};
