// The contract's own consistency: what a data set and a packet need of their fields (names
// unique regardless of case, a size for every text and none for other kinds), arguments named
// once per method, and every packet answered by some method.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "contract/methods.h"

namespace {

TEST(ContractTest, FieldsAreUniqueAndSizedByKind) {
    for (const contract::Packet* p : contract::AllPackets) {
        SCOPED_TRACE(p->name);
        EXPECT_FALSE(p->fields.empty());
        for (std::size_t i = 0; i < p->fields.size(); ++i) {
            const contract::Field& f = p->fields[i];
            SCOPED_TRACE(f.name);
            EXPECT_EQ(p->Index(f.name), static_cast<int>(i)) << "given twice";
            if (f.kind == FieldKind::Text)
                EXPECT_GT(f.size, 0);
            else
                EXPECT_EQ(f.size, 0);
        }
        EXPECT_THROW(p->At("NO_SUCH_FIELD"), std::logic_error);
    }
}

TEST(ContractTest, MethodsNameTheirArgumentsOnceAndAnswerEveryPacket) {
    std::set<const contract::Packet*> answered;
    std::set<std::string> methods;
    for (const contract::Method* m : contract::PlanReads) {
        SCOPED_TRACE(m->name);
        EXPECT_TRUE(methods.insert(m->name).second) << "listed twice";
        std::set<std::string> args;
        for (const contract::ArgSpec& a : m->args)
            EXPECT_TRUE(args.insert(a.name).second) << a.name << " given twice";
        EXPECT_FALSE(m->packets.empty());
        answered.insert(m->packets.begin(), m->packets.end());
    }
    for (const contract::Packet* p : contract::AllPackets)
        EXPECT_TRUE(answered.count(p)) << p->name << " is answered by no method";
}

} // namespace
