/*
 * Checks that a payload with two fresh ids survives toJson and fromJson, and that fromJson rejects
 * an incomplete object and non-JSON text.
 */
#include "sidebar/SnippetDragPayload.h"

#include <gtest/gtest.h>

TEST(SnippetDragPayloadTest, RoundTripsAndRejectsOtherObjects)
{
    const SnippetDragPayload payload{QUuid::createUuid(), QUuid::createUuid()};
    const auto back = SnippetDragPayload::fromJson(payload.toJson());
    // Stops the test here, since the next lines dereference back.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sourcePromptID, payload.sourcePromptID);
    EXPECT_EQ(back->snippetID, payload.snippetID);
    EXPECT_FALSE(SnippetDragPayload::fromJson(QByteArray(R"({"snippetID":"x"})")));
    EXPECT_FALSE(SnippetDragPayload::fromJson(QByteArray("folder:1")));
}
