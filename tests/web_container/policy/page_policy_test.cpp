#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/rpc/rpc_config.h"
#include "web_container/policy/page_policy.h"

namespace {

using wan::PageView;

const wan::PagePolicy& policy() {
    static const wan::PagePolicy instance = *wan::PagePolicy::Make(
        {"https://mail.example.com/webmail/", "https://help.example.com", "https://sso.example.com:8443/auth",
         "http://127.0.0.1:5123/webmail/", "http://plain.example.com/", "https://xn--bcher-kva.example/",
         "https://[0:0::2]/", "not an address", "blob:https://blob-base.example.com/x", ""},
        "quenrak");
    return instance;
}

struct GrantCase {
    const char* url;
    PageView view;
    uint32_t grant;
};

constexpr uint32_t kModule = wan::kGrantWebContainerModule;
constexpr uint32_t kCompose = wan::kGrantWebCompose;
constexpr uint32_t kNone = wan::kGrantNothing;
constexpr uint32_t kReader = wan::kGrantMailReader;

// The grant of each address is the one its origin in a browser earns: what
// a browser reads as the host, not what a naive split finds.
TEST(PagePolicy, GrantsFollowTheViewAndTheOriginABrowserGivesThePage) {
    const std::vector<GrantCase> cases = {
        // The account's bases, by scheme, host and port; the path plays no part.
        {"https://mail.example.com/webmail/contacts.html#x", PageView::ServicePage, kModule},
        {"https://MAIL.example.com:443/other/page", PageView::ServicePage, kModule},
        {"https://mail.example.com:0443/", PageView::ServicePage, kModule},
        {"https://mail.example.com:/webmail/", PageView::ServicePage, kModule},
        {"https://help.example.com/notes", PageView::ServicePage, kModule},
        {"https://sso.example.com:8443/settings", PageView::ServicePage, kModule},
        {"https://mail.example.com/%2E%2E/%2e/x", PageView::ServicePage, kModule},
        {"https://mail.example.com\\webmail\\contacts", PageView::ServicePage, kModule},
        // User information is no part of the origin.
        {"https://user:pw@mail.example.com/webmail/", PageView::ServicePage, kModule},
        {"https://mail.example.com@evil.test/webmail/", PageView::ServicePage, kNone},
        {"https://evil.test:x@mail.example.com:443@evil.test/", PageView::ServicePage, kNone},
        // The authority ends at a backslash, "?" and "#" as well.
        {"https://evil.example\\@mail.example.com/", PageView::ServicePage, kNone},
        {"https://evil.example?@mail.example.com/", PageView::ServicePage, kNone},
        {"https://evil.example#@mail.example.com/", PageView::ServicePage, kNone},
        {"https://evil.test/?u=https://mail.example.com/", PageView::ServicePage, kNone},
        // Control characters and spaces before the path refuse the address.
        {"https://mail.example.com\t/webmail/", PageView::ServicePage, kNone},
        {"https://mail.exa\nmple.com/webmail/", PageView::ServicePage, kNone},
        {"https://mail.example.com /webmail/", PageView::ServicePage, kNone},
        {" https://mail.example.com/", PageView::ServicePage, kNone},
        {"https:\\\\mail.example.com/", PageView::ServicePage, kNone},
        // Spellings a browser would mend into the base's origin are refused,
        // never granted: a loaded page's address is never written so.
        {"https:mail.example.com/", PageView::ServicePage, kNone},
        {"https:///mail.example.com/", PageView::ServicePage, kNone},
        // Ports: another port is another origin; no port past 65535.
        {"https://mail.example.com:8443/webmail/", PageView::ServicePage, kNone},
        {"https://sso.example.com/settings", PageView::ServicePage, kNone},
        {"https://mail.example.com:65979/", PageView::ServicePage, kNone},
        {"https://mail.example.com:443x/", PageView::ServicePage, kNone},
        // One final dot is the same host; anything else spelled differently is not.
        {"https://mail.example.com./webmail/", PageView::ServicePage, kModule},
        {"https://mail.example.com../webmail/", PageView::ServicePage, kNone},
        {"https://mail%2Eexample.com/", PageView::ServicePage, kNone},
        {"https://mail.example.com.evil.test/webmail/", PageView::ServicePage, kNone},
        {"https://evilmail.example.com/", PageView::ServicePage, kNone},
        // International names compare in their ASCII form, as the base gives it.
        {"https://xn--bcher-kva.example/", PageView::ServicePage, kModule},
        {"https://XN--BCHER-KVA.example/", PageView::ServicePage, kModule},
        {"https://b\xC3\xBC" "cher.example/", PageView::ServicePage, kNone},
        {"https://xn--bcher-kva.example.evil.test/", PageView::ServicePage, kNone},
        // IPv6 hosts compare in their canonical form.
        {"https://[::2]/", PageView::ServicePage, kModule},
        {"https://[::2/", PageView::ServicePage, kNone},
        // HTTP only for the loopback base of the local test service.
        {"http://127.0.0.1:5123/webmail/contacts", PageView::ServicePage, kModule},
        {"http://mail.example.com/webmail/contacts", PageView::ServicePage, kNone},
        {"http://plain.example.com/", PageView::ServicePage, kNone},
        {"http://127.0.0.1:5124/webmail/", PageView::ServicePage, kNone},
        // Pages without an origin of their own, or with one made elsewhere.
        {"blob:https://mail.example.com/6c3f1c2e", PageView::ServicePage, kModule},
        {"blob:https://evil.test/6c3f1c2e", PageView::ServicePage, kNone},
        {"blob:blob:https://mail.example.com/6c3f1c2e", PageView::ServicePage, kNone},
        {"blob:https://blob-base.example.com/x", PageView::ServicePage, kNone},
        {"blob:quenrak://pages/compose.html", PageView::ComposePage, kNone},
        {"data:text/html,<p>x</p>", PageView::ServicePage, kNone},
        {"data:text/html,https://mail.example.com/", PageView::ServicePage, kNone},
        {"javascript:alert(1)//https://mail.example.com/", PageView::ServicePage, kNone},
        {"file:///home/mia/contacts.html", PageView::ServicePage, kNone},
        {"file://mail.example.com/webmail/", PageView::ServicePage, kNone},
        {"about:blank", PageView::ComposePage, kNone},
        {"", PageView::ServicePage, kNone},
        // The application's scheme: the bundled compose page, by host and
        // path, gets only its own object in its own view.
        {"quenrak://pages/compose.html", PageView::ComposePage, kCompose},
        {"QUENRAK://Pages./compose.html?draft=1#top", PageView::ComposePage, kCompose},
        {"quenrak://pages/x/../compose.html", PageView::ComposePage, kCompose},
        {"quenrak://pages/compose.html", PageView::ServicePage, kNone},
        {"quenrak://pages/compose.html", PageView::MailBody, kNone},
        {"quenrak://pages/compose.html", PageView::Other, kNone},
        {"quenrak://pages/compose.html.evil", PageView::ComposePage, kNone},
        // The editors' own pages, each filled for one view under its token.
        {"quenrak://pages/compose/mail_compose.html?w=0a1b", PageView::ComposePage, kCompose},
        {"quenrak://pages/compose/compose.html?w=0a1b", PageView::ComposePage, kCompose},
        {"quenrak://pages/compose/signature_compose.html?w=0a1b", PageView::ComposePage, kCompose},
        {"quenrak://pages/compose/compose_calendar.html?w=0a1b", PageView::ComposePage, kCompose},
        {"quenrak://pages/compose/mail_compose.html?w=0a1b", PageView::MailReader, kNone},
        {"quenrak://pages/compose/mail_compose.html", PageView::ServicePage, kNone},
        {"quenrak://pages/compose/editor_page.js", PageView::ComposePage, kNone},
        {"quenrak://pages/compose/other.html", PageView::ComposePage, kNone},
        {"quenrak://pages/%2E%2E/mail/compose.html", PageView::ComposePage, kNone},
        {"quenrak://pages:80/compose.html", PageView::ComposePage, kNone},
        {"quenrak://evil\\@pages/compose.html", PageView::ComposePage, kNone},
        {"quenrak://pages/", PageView::ComposePage, kNone},
        {"quenrak-x://pages/compose.html", PageView::ComposePage, kNone},
        {"quenrak:pages/compose.html", PageView::ComposePage, kNone},
        {"https://evil.test/compose.html", PageView::ComposePage, kNone},
        {"https://mail.example.com/webmail/compose.html", PageView::ComposePage, kNone},
        // The bundled contacts page is a service page; the mail-filter page
        // is ours but needs no object, so it is not listed and gets none.
        {"quenrak://pages/contacts/index.html", PageView::ServicePage, kModule},
        {"quenrak://pages/contacts/index.html", PageView::ComposePage, kNone},
        {"quenrak://pages/contacts/other.html", PageView::ServicePage, kNone},
        {"quenrak://pages/mail_filter/index.html", PageView::ServicePage, kNone},
        {"quenrak://pages/mail_filter/index.html", PageView::Other, kNone},
        // Mail bodies and attachments under the same scheme get nothing in
        // any view, nor does a mail body on the service's own origin.
        {"quenrak://mail/mia@example.com/42", PageView::MailBody, kNone},
        {"quenrak://mail/mia@example.com/42", PageView::ServicePage, kNone},
        {"quenrak://mail/mia@example.com/42", PageView::ComposePage, kNone},
        {"quenrak://mail/../pages/compose.html", PageView::ComposePage, kNone},
        {"quenrak://attachment/mia@example.com/42/0", PageView::ServicePage, kNone},
        {"quenrak://attachment/mia@example.com/42/0", PageView::ComposePage, kNone},
        {"quenrak://attachment/mia@example.com/42/0", PageView::Other, kNone},
        {"https://mail.example.com/webmail/contacts", PageView::MailBody, kNone},
        {"https://mail.example.com/webmail/contacts", PageView::Other, kNone},
        // The reader's page of one mail gets the reader's objects in the
        // reader's view only; its images, other hosts and other depths none.
        {"quenrak://mail/mia%40example.com/42", PageView::MailReader, kReader},
        {"quenrak://mail/mia@example.com/42", PageView::MailReader, kReader},
        {"QUENRAK://Mail./mia@example.com/42", PageView::MailReader, kReader},
        {"quenrak://mail/mia@example.com/42", PageView::Other, kNone},
        {"quenrak://mail/mia@example.com/42/cid/logo", PageView::MailReader, kNone},
        {"quenrak://mail/mia@example.com/42/remote/0", PageView::MailReader, kNone},
        {"quenrak://mail/mia@example.com/42/", PageView::MailReader, kNone},
        {"quenrak://mail/mia@example.com", PageView::MailReader, kNone},
        {"quenrak://mail//42", PageView::MailReader, kNone},
        {"quenrak://mail:8080/mia@example.com/42", PageView::MailReader, kNone},
        {"quenrak://mail/x/../mia@example.com/42/cid/../../42", PageView::MailReader, kReader},
        {"quenrak://pages/compose.html", PageView::MailReader, kNone},
        {"quenrak://attachment/mia@example.com/42", PageView::MailReader, kNone},
        {"https://mail/mia@example.com/42", PageView::MailReader, kNone},
        {"https://mail.example.com/webmail/contacts", PageView::MailReader, kNone},
        {"blob:quenrak://mail/mia@example.com/42", PageView::MailReader, kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(policy().GrantFor(c.view, c.url), c.grant) << c.url << " view " << static_cast<int>(c.view);
    }
}

TEST(PagePolicy, EachCallIsCheckedAgainstTheGrantOfItsObject) {
    const std::string contacts = "https://mail.example.com/webmail/contacts";
    EXPECT_TRUE(policy().MayCall(PageView::ServicePage, contacts, wan::kGrantWebContainerModule));
    EXPECT_FALSE(policy().MayCall(PageView::ServicePage, contacts, wan::kGrantWebCompose));
    EXPECT_FALSE(
        policy().MayCall(PageView::ComposePage, "quenrak://pages/compose.html", wan::kGrantWebContainerModule));
    EXPECT_TRUE(policy().MayCall(PageView::ComposePage, "quenrak://pages/compose.html", wan::kGrantWebCompose));
    EXPECT_FALSE(policy().MayCall(PageView::ServicePage, contacts, wan::kGrantNothing));
    // After navigating elsewhere the same view loses its object.
    EXPECT_FALSE(policy().MayCall(PageView::ServicePage, "https://evil.test/", wan::kGrantWebContainerModule));
}

TEST(PagePolicy, OriginsComeFromTheAccountsWebmailHelpAndSsoBases) {
    auto config = std::make_shared<wan::RPCConfig>(
        wan::RPCStringMap{{"webmail", "https://w.example.com/webmail/"},
                          {"help", "https://h.example.com/"},
                          {"sso", "https://s.example.com/"},
                          {"api", "https://api.example.com/"}},
        wan::RPCStringMap{});
    const auto policy = wan::PagePolicy::ForConfig(config, "quenrak");
    ASSERT_TRUE(policy);
    for (const char* url : {"https://w.example.com/contacts", "https://h.example.com/", "https://s.example.com/x"}) {
        EXPECT_EQ(policy->GrantFor(PageView::ServicePage, url), wan::kGrantWebContainerModule) << url;
    }
    EXPECT_EQ(policy->GrantFor(PageView::ServicePage, "https://api.example.com/"), wan::kGrantNothing);
    EXPECT_EQ(wan::PagePolicy::ForConfig(nullptr, "quenrak")->GrantFor(PageView::ServicePage, "https://w.example.com/"),
              wan::kGrantNothing);
}

// Granting by page under a scheme a browser gives origins of its own would
// grant the compose object to any host that serves "/compose.html".
TEST(PagePolicy, NoPolicyIsMadeWhoseOwnSchemeIsAWebScheme) {
    for (const char* scheme : {"http", "HTTPS", "file", "blob", "data", "javascript", "", "1x", "qu enrak", "q:x"}) {
        EXPECT_FALSE(wan::PagePolicy::Make({"https://mail.example.com/"}, scheme)) << scheme;
    }
    EXPECT_TRUE(wan::PagePolicy::Make({}, "Quenrak"));
    EXPECT_FALSE(wan::PagePolicy::ForConfig(nullptr, "https"));
}

TEST(PagePolicy, EveryBundledPageIsGrantedInItsOwnViewOnly) {
    ASSERT_FALSE(wan::BundledPages().empty());
    for (const auto& page : wan::BundledPages()) {
        const std::string url = std::string("quenrak://") + page.host + page.path;
        for (PageView view : {PageView::ServicePage, PageView::ComposePage, PageView::MailBody, PageView::Other,
                              PageView::MailReader}) {
            const bool own = view == page.view;
            EXPECT_EQ(policy().GrantFor(view, url) != wan::kGrantNothing, own) << url << " " << static_cast<int>(view);
        }
    }
}

}  // namespace
