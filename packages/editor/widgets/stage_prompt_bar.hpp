#pragma once

#include <memory>

#include "kavo_widgets/framework/view.hpp"
#include "utilities/observable/listenable.hpp"

namespace kavo::editor {

class StagePrompt;

struct StagePromptBarSettings {
    std::shared_ptr<StagePrompt> prompt{};
};

// The bar over the stage for a prompt: its title, then "Cancel" and "Done" (or "Loading..."
// until the prompt is ready to confirm) at the right.
class StagePromptBar : public ui::ConfiguredView<StagePromptBarSettings> {
public:
    static constexpr int kHeight = 40;
    static constexpr int kPadding = 12;
    static constexpr int kSpacing = 8;

    QSize sizeHint() const override;
    void layoutChildren() override;

protected:
    void initState() override { follow(); }
    void didUpdate(const StagePromptBarSettings& old) override;
    void build(ui::Build& b) override;
    void dispose() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    utilities::Subscription readySubscription_;
    utilities::Subscription titleSubscription_;
};

}  // namespace kavo::editor
