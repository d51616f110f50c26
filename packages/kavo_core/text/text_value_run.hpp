// One stretch of a text's content with one style, and the runs a text makes
// for the items of a bound list.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/core.hpp"
#include "kavo_core/component/component.hpp"
#include "kavo_core/generated/text_value_run_base.hpp"
#include "utilities/observable/change_notifier.hpp"

namespace kavo::model {

class Text;
class TextStyle;
class TextStylePaint;

class TextValueRun : public TextValueRunBase {
public:
    TextValueRun();
    ~TextValueRun() override;

    // The owning text of a generated run, else the parent text.
    Text* textComponent() const;
    void setOwningText(Text* text);
    TextStylePaint* style() const;
    void setStyle(TextStylePaint* style);
    utilities::ChangeNotifier& styleChangedNotifier() { return styleChanged_; }
    void markShapeDirty();
    // Start in UTF-16 code units among the runs in use; the total when not in use.
    int offset() const;

    // Pastes onto a text (appended) or next to a run. A run without a style
    // for a text that has none is refused: false, and nothing changes.
    bool pasteAt(Component& target, const core::Id& existingId,
                 const std::shared_ptr<TextStylePaint>& textStyle);

    std::string defaultName() const override;
    bool validate() override;
    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void styleIdChanged(const core::Id& from, const core::Id& to) override;
    void textChanged(const std::string& from, const std::string& to) override;
    void childOrderChanged(const fractional::FractionalIndex& from,
                           const fractional::FractionalIndex& to) override;
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;

private:
    void styleRemoved();

    std::weak_ptr<core::Core> owningText_;
    std::weak_ptr<core::Core> style_;
    core::RemovedCallbackRef onStyleRemoved_;
    utilities::ChangeNotifier styleChanged_;
};

// A value of a bound list item that its run follows.
class TextRunSymbolValue {
public:
    explicit TextRunSymbolValue(std::string value = "") : value_(std::move(value)) {}
    const std::string& value() const { return value_; }
    void setValue(std::string value) {
        value_ = std::move(value);
        changed_.notifyListeners();
    }
    [[nodiscard]] utilities::Subscription listen(std::function<void()> listener) {
        return changed_.listen(std::move(listener));
    }

private:
    std::string value_;
    utilities::ChangeNotifier changed_;
};

// The view-model instance of a list item, as far as a text run reads it.
struct TextRunInstance {
    std::shared_ptr<TextRunSymbolValue> textStyle;
    std::shared_ptr<TextRunSymbolValue> textContent;
};

struct TextRunListItem {
    std::shared_ptr<TextRunInstance> instance;
};

enum class TextRunSymbol { textStyle, textContent };

// Writes one value of the instance into the run, now and on every change.
class TextValueRunProperty {
public:
    TextValueRunProperty(TextValueRun& run, Text& text, TextRunSymbol symbol,
                         std::shared_ptr<TextRunSymbolValue> value);
    TextRunSymbol symbol() const { return symbol_; }
    core::PropertyKey propertyKey() const;
    void writeValue();

private:
    TextValueRun& run_;
    Text& text_;
    TextRunSymbol symbol_;
    std::shared_ptr<TextRunSymbolValue> value_;
    utilities::Subscription subscription_;
};

// The generated run of one list item and the properties that feed it.
class TextValueRunListener {
public:
    TextValueRunListener(Text& text, std::shared_ptr<TextRunInstance> instance);
    ~TextValueRunListener();
    TextValueRun& run() { return *run_; }
    const std::shared_ptr<TextValueRun>& runPtr() const { return run_; }
    const std::shared_ptr<TextRunInstance>& instance() const { return instance_; }
    void remap(std::shared_ptr<TextRunInstance> instance);
    void createProperties();
    void deleteProperties() { properties_.clear(); }
    std::size_t propertyCount() const { return properties_.size(); }

private:
    void createPropertyListener(TextRunSymbol symbol);

    Text& text_;
    std::shared_ptr<TextValueRun> run_;
    std::shared_ptr<TextRunInstance> instance_;
    std::vector<std::unique_ptr<TextValueRunProperty>> properties_;
};

}  // namespace kavo::model
