#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "document_test_support.hpp"
#include "kavo_core/component/semantic_data.hpp"

namespace kavo::model {
namespace {

TEST(SemanticData, TimelineLabelsByPropertyKey) {
    struct Case {
        core::PropertyKey key;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {983, "semantic_label"},
        {986, "semantic_heading"},
        {995, "semantic_trait_focusable"},
        {1000, "semantic_state_toggled"},
        {1009, "semantic_state_multiline"},
        // The flag words and the focus state have no label.
        {987, std::nullopt},
        {988, std::nullopt},
        {1003, std::nullopt},
        {999, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SemanticData::timelinePropertyUIKey(c.key), c.expected) << c.key;
    EXPECT_EQ(SemanticData::timelineName(), "Semantics");
}

TEST(SemanticData, UpdatesAfterItsParent) {
    spine_test::DocumentFixture fixture;
    std::shared_ptr<Node> node;
    std::shared_ptr<SemanticData> semantics;
    fixture.file.batchSync([&] {
        node = fixture.addNode<Node>(*fixture.artboard);
        semantics = fixture.addNode<SemanticData>(*node);
    });
    EXPECT_TRUE(node->dependents().contains(semantics.get()));
    EXPECT_GT(semantics->graphOrder(), node->graphOrder());
}

}  // namespace
}  // namespace kavo::model
