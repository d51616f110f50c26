#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "core/journal/restore_callback.hpp"
#include "editor/kavo/selectable_item.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::ui {
class FrameScheduler;
}

namespace kavo::editor {

enum class SelectionMode { single, multi, range };

// One selected object, as an undo entry stores the selection.
struct SelectionJournalEntry {
    std::uint64_t id = 0;
    friend bool operator==(const SelectionJournalEntry&, const SelectionJournalEntry&) = default;
};

// A selected object with the journal index of the stage item's selected part.
struct StageItemJournalEntry : SelectionJournalEntry {
    int journalIndex = 0;
    friend bool operator==(const StageItemJournalEntry&, const StageItemJournalEntry&) = default;
};

// What does not depend on the item type: listeners, the key-item notifier and the
// end-of-frame notification.
class SelectionNotifierBase : public utilities::ChangeNotifier {
public:
    // With a scheduler, notifications asked for while a frame is built wait for its end.
    explicit SelectionNotifierBase(ui::FrameScheduler* scheduler = nullptr);
    ~SelectionNotifierBase() override;

    utilities::ChangeNotifier& keyItemChanged() { return keyItemChanged_; }
    bool isDisposed() const { return *disposed_; }

protected:
    // Runs `notify` now, or once after the frame being built.
    void notifyNowOrAfterFrame(std::function<void()> notify);
    void markDisposed() { *disposed_ = true; }

private:
    ui::FrameScheduler* scheduler_;
    utilities::ChangeNotifier keyItemChanged_;
    std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
    bool scheduled_ = false;
};

// The selection of one editing surface: an insertion-ordered set of items, an optional key
// item and handlers that may claim a request to select an item.
template <class T = SelectableItem>
class SelectionContext : public SelectionNotifierBase {
public:
    using Handler = std::function<bool(T&)>;

    // The token addHandler hands out; restoring it after the selection is gone does nothing.
    class HandlerRestorer : public core::Restorer {
    public:
        HandlerRestorer(std::weak_ptr<void> handlers, std::function<bool()> remove)
            : handlers_(std::move(handlers)), remove_(std::move(remove)) {}
        bool restore() override {
            auto remove = std::exchange(remove_, nullptr);
            if (!remove || handlers_.expired()) return false;
            return remove();
        }

    private:
        std::weak_ptr<void> handlers_;
        std::function<bool()> remove_;
    };

    using SelectionNotifierBase::SelectionNotifierBase;

    const std::vector<T*>& items() const { return items_; }
    bool isEmpty() const { return items_.empty(); }
    bool isNotEmpty() const { return !items_.empty(); }
    std::size_t size() const { return items_.size(); }
    bool contains(const T* item) const { return set_.contains(const_cast<T*>(item)); }
    T& first() const {
        if (items_.empty()) throw std::logic_error("the selection is empty");
        return *items_.front();
    }
    template <class U>
    bool containsType() const {
        return std::any_of(items_.begin(), items_.end(),
                           [](T* i) { return dynamic_cast<U*>(i) != nullptr; });
    }

    bool select(T& item, bool append = false, bool skipHandlers = false) {
        if (!skipHandlers && isCustomHandled(item)) return false;
        if (!append) clear(false);
        if (!add(&item)) return false;
        item.select(true, true);
        notifySelection();
        return true;
    }

    void selectMultiple(const std::vector<T*>& items, bool append = false, bool notify = true) {
        if (!append) clear(false);
        for (T* item : items) add(item);
        for (T* item : std::vector<T*>(items_)) {
            if (!item->isSelected()) item->select(true, false);
        }
        if (notify) notifySelection();
    }

    bool deselect(T& item, bool notify = true) {
        if (!erase(&item)) return false;
        if (key_ == &item || items_.size() < 2) retireKey();
        item.select(false, notify);
        if (notify) {
            notifySelection();
        } else {
            pending_.insert(&item);
        }
        return true;
    }

    void deselectMultiple(const std::vector<T*>& items) {
        for (T* item : std::vector<T*>(items)) deselect(*item, false);
        notifySelection();
    }

    void clear(bool notify = true, bool retainDeselectedForNotify = true) {
        if (retainDeselectedForNotify && !notify) pending_.insert(items_.begin(), items_.end());
        if (!retainDeselectedForNotify) pending_.clear();
        for (T* item : std::vector<T*>(items_)) {
            if (item->isSelected()) item->select(false, notify);
        }
        items_.clear();
        set_.clear();
        retireKey();
        if (notify) notifyListeners();
    }

    void notifySelection() {
        notifyNowOrAfterFrame([this] { notifyNow(); });
    }

    bool isCustomHandled(T& item) const {
        // A copy: a handler may add or remove handlers while it runs.
        auto handlers = *handlers_;
        for (auto& entry : handlers) {
            if (entry.second(item)) return true;
        }
        return false;
    }

    // Null when a handler of this key is already registered.
    std::unique_ptr<HandlerRestorer> addHandler(const void* key, Handler handler) {
        for (auto& entry : *handlers_) {
            if (entry.first == key) return nullptr;
        }
        handlers_->emplace_back(key, std::move(handler));
        std::weak_ptr<Handlers> weak = handlers_;
        return std::make_unique<HandlerRestorer>(handlers_, [weak, key] {
            auto list = weak.lock();
            if (!list) return false;
            auto it =
                std::find_if(list->begin(), list->end(), [key](auto& e) { return e.first == key; });
            if (it == list->end()) return false;
            list->erase(it);
            return true;
        });
    }

    // The key item only while it is one of two or more selected items.
    T* keyItem() const {
        return items_.size() > 1 && key_ != nullptr && contains(key_) ? key_ : nullptr;
    }
    void setKeyItem(T* item) {
        T* next = (item == key_ || item == nullptr || !contains(item)) ? nullptr : item;
        if (next == key_) return;
        key_ = next;
        keyItemChanged().notifyListeners();
    }
    void retireKey() {
        if (key_ == nullptr) return;
        key_ = nullptr;
        keyItemChanged().notifyListeners();
    }

    // Drops every reference to an item that is going away, without telling it or the
    // listeners: nothing may reach it after this.
    void forget(T& item) noexcept {
        erase(&item);
        pending_.erase(&item);
        if (key_ == &item) key_ = nullptr;
    }

    void dispose() { markDisposed(); }

private:
    using Handlers = std::vector<std::pair<const void*, Handler>>;

    bool add(T* item) {
        if (!set_.insert(item).second) return false;
        items_.push_back(item);
        return true;
    }
    bool erase(T* item) {
        if (set_.erase(item) == 0) return false;
        items_.erase(std::find(items_.begin(), items_.end(), item));
        return true;
    }
    void notifyNow() {
        pending_.insert(items_.begin(), items_.end());
        std::vector<T*> changed(pending_.begin(), pending_.end());
        pending_.clear();
        for (T* item : changed) {
            item->notifySelectionState();
            item->onSelectedChanged(item->isSelected(), true);
        }
        notifyListeners();
    }

    std::vector<T*> items_;
    std::unordered_set<T*> set_;
    std::unordered_set<T*> pending_;
    T* key_ = nullptr;
    std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
};

}  // namespace kavo::editor
