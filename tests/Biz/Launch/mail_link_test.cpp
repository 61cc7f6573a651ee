// Mail links: the address, the items the compose window takes (the later of
// two cc items wins), the links refused, and a link without an address.
#include <gtest/gtest.h>

#include "Biz/Launch/mail_link.h"

namespace biz_mail_link_test {

TEST(MailLink, ItemsAndRefusals) {
    biz::MailLink link;
    ASSERT_TRUE(biz::MailLink::parse("mailto:a@b.example?subject=S&cc=c@d.example&cc=e@f.example&body=Hi%20there&x=1",
                                     link));
    EXPECT_EQ(link.to, "a@b.example");
    EXPECT_EQ(link.cc, "e@f.example");
    EXPECT_EQ(link.subject, "S");
    EXPECT_EQ(link.body, "Hi there");
    EXPECT_TRUE(link.bcc.isEmpty());
    for (const char* refused : {"https://a@b.example", "a@b.example", ""}) {
        EXPECT_FALSE(biz::MailLink::parse(refused, link)) << refused;
    }
    // No address: a blank mail (the desktop menu's "Write a Mail").
    ASSERT_TRUE(biz::MailLink::parse("mailto:", link));
    EXPECT_TRUE(link.to.isEmpty());
    ASSERT_TRUE(biz::MailLink::parse("mailto:?subject=S", link));
    EXPECT_TRUE(link.to.isEmpty());
    EXPECT_EQ(link.subject, "S");
}

}  // namespace biz_mail_link_test
