#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kavo_core/document/notifier.hpp"
#include "kavo_core/document/removal_link.hpp"
#include "kavo_core/generated/guide_base.hpp"

namespace kavo::model {

class GuideComponent;

enum class GuideType : uint8_t { grid = 0, columns = 1, rows = 2 };
enum class GuideAlignment : uint8_t { leading = 0, trailing = 1, center = 2, stretch = 3 };

// A layout guide over an artboard: a square grid, or columns or rows laid out
// by count, width, gutter, margin, offset and alignment. Belongs either to an
// artboard or to a guide component. UI thread only.
class Guide : public GuideBase {
public:
    // The stripe list never grows past this, whatever `count` a file or a
    // collaborator stored: the canvas asks for it every frame.
    static constexpr int64_t maxStripes = 4096;

    GuideType guideType() const;
    GuideAlignment alignment() const;

    // Width of one column (or height of one row) along `length`, the
    // artboard's width for columns and its height for rows.
    double stripeExtent(double length) const;
    // Where each stripe starts along `length`, in order; stripes that lie
    // wholly outside 0..length are left out, and at most maxStripes are kept.
    std::vector<double> stripeStarts(double length) const;

    // The guide component this guide belongs to, when it is in the document.
    GuideComponent* guideComponent() const;

    void onAddedDirty() override;
    void onRemoved() override;
    bool canBeOrphaned() const override { return !guideComponentId().isZero(); }
    bool validate() override;
    std::string defaultName() const override { return "Guide"; }

    // A guide outside any document with this guide's drawing settings and
    // component flags (not its guide component, name, parent or order).
    std::shared_ptr<Guide> cloneGuideProperties() const;

    Notifier& redraw() { return redraw_; }

protected:
    void guideTypeValueChanged(int64_t from, int64_t to) override;
    void colorChanged(int64_t from, int64_t to) override;
    void gridSizeChanged(double from, double to) override;
    void countChanged(int64_t from, int64_t to) override;
    void alignmentValueChanged(int64_t from, int64_t to) override;
    void guideWidthChanged(double from, double to) override;
    void offsetChanged(double from, double to) override;
    void gutterChanged(double from, double to) override;
    void marginChanged(double from, double to) override;
    void flagsChanged(int64_t from, int64_t to) override;
    void parentChanged(ContainerComponent* from, ContainerComponent* to) override;
    void guideComponentIdChanged(const core::Id& from, const core::Id& to) override;

private:
    Notifier redraw_;
    // A guide of a guide component goes with it.
    RemovalLink componentLink_;
};

}  // namespace kavo::model
