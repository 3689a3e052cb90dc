/*
 * Checks how script command records own and share their parameter lists. A TScriptCmd holds its
 * list in m_paraList and reaches it through m_pParaList, so copying, assigning and moving must
 * leave that pointer on the new object's own list. A plain TScriptCmdRef is a view that follows
 * the list of the command it was assigned from. Failed lookups must leave the caller's output as
 * it was.
 */
#include <gtest/gtest.h>

#include "scriptutil/mmlcmd.h"

using namespace NSXQ_script;

namespace {

MMLParaStruct Para(const char* name, int value) {
    MMLParaStruct p;
    p.paraName = XQValue(std::string(name), false);
    p.paraValues.push_back(XQValue(value));
    return p;
}

TEST(TScriptCmdRef, DefaultViewIsEmpty) {
    TScriptCmdRef ref;
    MMLParaStruct out = Para("keep", 1);
    EXPECT_EQ(ref.GetSize(), 0);
    EXPECT_FALSE(ref.GetPara(0, out));
    EXPECT_EQ(out.paraName.asString().std(), "keep");
    EXPECT_EQ(ref.GetCmdCode(), 0u);
    EXPECT_EQ(ref.GetLineNO(), 0u);
}

TEST(TScriptCmdRef, IndexAtSizeFailsAndKeepsOutput) {
    TScriptCmd cmd(9);
    cmd.m_paraList.push_back(Para("a", 1));
    MMLParaStruct out = Para("keep", 2);
    // With one parameter the only valid index is 0, so index 1 is the first one past the end.
    EXPECT_FALSE(cmd.GetPara(1, out));
    EXPECT_EQ(out.paraName.asString().std(), "keep");
    ASSERT_TRUE(cmd.GetPara(0, out));
    EXPECT_EQ(out.paraName.asString().std(), "a");
}

TEST(TScriptCmd, CopiesAreDeepAndPointAtTheirOwnList) {
    TScriptCmd first(7);
    first.SetLineNO(12);
    first.m_paraList.push_back(Para("a", 1));
    TScriptCmd copy(first);
    copy.m_paraList.push_back(Para("b", 2));
    EXPECT_EQ(first.GetSize(), 1);
    EXPECT_EQ(copy.GetSize(), 2);
    // Had the pointer been copied as it stands, it would still lead to the list of first.
    EXPECT_EQ(copy.m_pParaList, &copy.m_paraList);
    EXPECT_EQ(copy.GetLineNO(), 12u);

    TScriptCmd assigned;
    assigned = first;
    EXPECT_EQ(assigned.m_pParaList, &assigned.m_paraList);
    EXPECT_EQ(assigned.GetCmdCode(), 7u);

    TScriptCmd moved(std::move(copy));
    EXPECT_EQ(moved.m_pParaList, &moved.m_paraList);
    EXPECT_EQ(moved.GetSize(), 2);
}

TEST(TScriptCmd, SelfAssignmentKeepsEverything) {
    TScriptCmd cmd(3);
    cmd.SetLineNO(4);
    cmd.m_paraList.push_back(Para("a", 1));
    TScriptCmd& alias = cmd;
    cmd = alias;
    EXPECT_EQ(cmd.GetCmdCode(), 3u);
    EXPECT_EQ(cmd.GetLineNO(), 4u);
    EXPECT_EQ(cmd.GetSize(), 1);
}

TEST(TScriptCmd, ConstructorCopiesTheGivenList) {
    MMLParaList list{Para("a", 1)};
    TScriptCmd cmd(1, list, 5);
    cmd.m_paraList.push_back(Para("b", 2));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(cmd.GetSize(), 2);
}

TEST(TScriptCmdRef, OrdersByUnsignedCode) {
    // 4294967295 read as a signed 32-bit number is -1 and would sort before 5.
    TScriptCmd small(5), large(4294967295ul);
    EXPECT_TRUE(small < large);
    EXPECT_FALSE(large < small);
}

TEST(TScriptCmdRef, ViewSharesTheCommandsList) {
    TScriptCmd cmd(2);
    TScriptCmdRef view;
    // Only the view part is assigned, so cmd must outlive view.
    view = cmd;
    cmd.m_paraList.push_back(Para("late", 1));
    EXPECT_EQ(view.GetSize(), 1);
}

}  // namespace
