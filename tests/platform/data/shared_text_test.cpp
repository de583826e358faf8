// The long texts of a packet read from JSON live in shared blocks: they must behave as any
// other text value, outlive the packet they came from, and survive copies on many threads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/data/data_packet.h"
#include "platform/data/json_codec.h"

namespace {

// A packet of one text field, a row per text.
std::string PacketOf(const std::vector<std::string>& texts) {
    DataPacket packet;
    packet.fields = {{"T", FieldKind::Text, 2000}};
    for (const std::string& t : texts)
        packet.rows.push_back({RowStatus::Unmodified, {t.empty() ? Variant() : Variant(t)}, {}});
    return WritePacket(packet);
}

std::string Long(int i) {
    return "Refeição especial número " + std::to_string(i) + " (sem glúten)";
}

TEST(SharedText, ALongTextReadFromAPacketIsTheSameValueAsAnyText) {
    const std::vector<std::string> texts = {
        std::string(15, 'a'),    // the longest kept in the string itself
        std::string(16, 'b'),    // the shortest kept in a block
        Long(1),                 // a typical description, with two-byte characters
        std::string(1024, 'c'),  // the longest kept in a block
        std::string(1025, 'd'),  // a string of its own again
        std::string(1500, 'e')}; // another, and the block still open
    const DataPacket read = ReadPacket(PacketOf(texts));
    ASSERT_EQ(read.rows.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].size());
        const Variant& v = read.rows[i].values[0];
        EXPECT_EQ(v.Type(), VarType::Text);
        EXPECT_EQ(v, Variant(texts[i]));
        EXPECT_EQ(Variant(texts[i]), v);
        EXPECT_EQ(v.AsString(), texts[i]);
        EXPECT_EQ(v.TextRef(), texts[i]);
        EXPECT_EQ(v.TextRef().data()[texts[i].size()], '\0') << "ends in a NUL, as a string";
        EXPECT_NE(v, Variant(texts[i] + "x"));
    }
    // Conversions read the text as a string's would be read.
    const DataPacket numbers =
        ReadPacket(PacketOf({"   1234567890.25   ", "2026-12-18T04:30:00.000"}));
    EXPECT_EQ(numbers.rows[0].values[0].AsDouble(), 1234567890.25);
    EXPECT_EQ(numbers.rows[1].values[0].AsDateTime(),
              Variant(std::string("2026-12-18T04:30:00.000")).AsDateTime());
}

TEST(SharedText, ValuesOutliveTheirPacketAndMovedFromValuesAreEmpty) {
    std::vector<Variant> kept;
    {
        std::vector<std::string> texts;
        for (int i = 0; i < 2000; ++i) // several blocks
            texts.push_back(Long(i));
        DataPacket read = ReadPacket(PacketOf(texts));
        for (std::size_t i = 0; i < read.rows.size(); i += 97)
            kept.push_back(read.rows[i].values[0]);
        Variant moved = std::move(read.rows[1].values[0]);
        EXPECT_EQ(moved, Variant(Long(1)));
        EXPECT_EQ(read.rows[1].values[0].AsString(), "");
        read.rows[2].values[0] = Variant("changed"); // a changed value is a string of its own
        EXPECT_EQ(read.rows[2].values[0], Variant("changed"));
    } // the packet and its copy of every block reference go
    for (std::size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(kept[k].AsString(), Long(static_cast<int>(k * 97)));
}

TEST(SharedText, CopiesOnManyThreadsCountTheirBlocksRight) {
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(Long(i));
    auto packet = std::make_unique<DataPacket>(ReadPacket(PacketOf(texts)));
    std::vector<std::vector<Variant>> copies(8);
    {
        std::vector<std::thread> threads;
        for (auto& mine : copies)
            threads.emplace_back([&packet, &mine] {
                for (int round = 0; round < 200; ++round) {
                    std::vector<Variant> batch;
                    for (const PacketRow& row : packet->rows)
                        batch.push_back(row.values[0]);
                    mine = batch; // the last round's are kept, the others dropped
                }
            });
        for (auto& t : threads)
            t.join();
    }
    packet.reset();
    for (const auto& mine : copies)
        for (std::size_t i = 0; i < mine.size(); ++i)
            ASSERT_EQ(mine[i].AsString(), texts[i]);
}

} // namespace
