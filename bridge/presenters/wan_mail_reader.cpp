#include "bridge/presenters/wan_mail_reader.h"

#include "account.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "bridge/foundation/screen_proxy.h"

namespace bridge::reader_screen {

class Interface final : public zorvel_gen::MailReaderInterface, ScreenAdapter<WANMailReaderInterface> {
public:
    using ScreenAdapter::ScreenAdapter;
    void OnLoadMailBody(const std::string& body, int32_t contentType) override {
        screen_->OnLoadMailBody(toQString(body), contentType);
    }
};

}  // namespace bridge::reader_screen

std::shared_ptr<zorvel_gen::MailReaderInterface> WANMailReaderInterface::coreOf(
    const std::shared_ptr<WANMailReaderInterface>& ui) {
    return bridge::screenProxy<bridge::reader_screen::Interface>(ui);
}

std::shared_ptr<WANMailReader> WANMailReader::CreateInstance(const WANAccount& account) {
    return fromCore(bridge::guarded("CreateInstance", [&] { return zorvel_gen::MailReader::CreateInstance(account.toCore()); }));
}

std::shared_ptr<WANMailReader> WANMailReader::fromCore(const std::shared_ptr<zorvel_gen::MailReader>& core) {
    static auto* const proxies = new bridge::ProxyCache<WANMailReader, zorvel_gen::MailReader>;
    return proxies->get(core, [](const auto& c) { return std::make_shared<WANMailReader>(c); });
}
