#include "src/mail/eml/eml_convert_service.h"

#include <utility>

#include "account.h"

namespace wan {

QuenrakEmlConvertService::QuenrakEmlConvertService(std::shared_ptr<Account> account) : account_(std::move(account)) {}

std::shared_ptr<zorvel_gen::ICancel> QuenrakEmlConvertService::ForwardAsEml(const std::string&, EmlMailSuccess,
                                                                            EmlFailure) {
    return nullptr;
}

std::shared_ptr<zorvel_gen::ICancel> QuenrakEmlConvertService::ImportEmlFromAttachment(const std::string&,
                                                                                       const std::string&,
                                                                                       const std::string&,
                                                                                       EmlMailSuccess, EmlFailure) {
    return nullptr;
}

std::shared_ptr<zorvel_gen::ICancel> QuenrakEmlConvertService::ImportEmlFromFile(const std::string&, EmlMailSuccess,
                                                                                 EmlFailure) {
    return nullptr;
}

std::shared_ptr<zorvel_gen::ICancel> QuenrakEmlConvertService::ExportMailAsEml(
    const std::string&, const std::string&, const std::string&, EmlSuccess, EmlFailure,
    const std::shared_ptr<zorvel_gen::ProgressCallback>&) {
    return nullptr;
}

std::shared_ptr<EmlConvertService> QuenrakEmlConvertServiceFactory::CreateService(
    const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto& service = services_[account->email()];
    if (!service) service = std::make_shared<QuenrakEmlConvertService>(account);
    return service;
}

}  // namespace wan
