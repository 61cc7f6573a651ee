// Sign-in endpoints of the "auth", "Locate" and "api" services: service
// location, login by password (the password RSA-encrypted with the service's
// certificate) and by the login variants, the login challenges (captcha,
// security phone, security questions), token refresh, logout, and binding
// of further mailboxes.
#include <string>
#include <variant>
#include <vector>

#include "tests/service/auth_support.h"
#include "tests/service/captcha_image.h"
#include "tests/service/auth_crypto.h"
#include "tests/service/crypto.h"
#include "tests/service/password_key.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using auth_support::dataObject;
using auth_support::param;
using auth_support::text;
using nlohmann::json;

// Used by the routes a client calls without an access token check. Logout is among them: it finds
// its session by the tokens in the data, so an access token that has run out does not block it.
constexpr RoutePolicy kSigned{.signature = SignaturePolicy::Required,
                              .checkTimestamp = true,
                              .tokenRequired = false,
                              .tokenPlace = std::nullopt};
// The binding handlers take the master account from the request's token, not from the data, so
// their routes need a policy that demands one.
constexpr RoutePolicy kSignedWithToken{.signature = SignaturePolicy::Required,
                                       .checkTimestamp = true,
                                       .tokenRequired = true,
                                       .tokenPlace = std::nullopt};

Reply invalid(const std::string& why) { return Reply::result(auth_code::kInvalidRequest, why); }

// ---- location -------------------------------------------------------------

bool domainKnown(const AuthState& auth, const std::string& email) {
    const size_t at = email.rfind('@');
    if (at == std::string::npos) return false;
    const std::string domain = AuthState::lower(email.substr(at));
    for (const auto& [key, account] : auth.accounts) {
        if (key.size() >= domain.size() && key.compare(key.size() - domain.size(), domain.size(), domain) == 0) {
            return true;
        }
    }
    return false;
}

// Unknown addresses get an answer too. Each value falls back on its own, from the location set for
// the address to the account and then to a default, so a location entry may override a single URL
// and leave the rest.
Reply locate(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    // Data that is not an object ends as an empty address, so the next check refuses both cases
    // with one answer.
    const std::string email = data ? text(*data, "email") : std::string();
    if (email.empty() || email.find('@') == std::string::npos) return invalid("no e-mail address to locate");
    return state.with([&](StateData& d) {
        const AuthState& auth = d.auth;
        const AuthAccount* account = auth.find(email);
        LocationAnswer answer;
        if (auto it = auth.locations.find(AuthState::lower(email)); it != auth.locations.end()) answer = it->second;
        auto url = [&](const std::string& key) {
            auto it = answer.urls.find(key);
            return it != answer.urls.end() ? it->second : auth.ownBaseUrl(key);
        };
        // Unlike url(), this has no address of the service to fall back on: a key without a
        // gateway is answered as an empty string.
        auto gateway = [&](const std::string& key) {
            auto it = answer.gatewayUrls.find(key);
            return it != answer.gatewayUrls.end() ? it->second : std::string();
        };
        const bool inside = answer.inside.value_or(account ? account->seed.inside : domainKnown(auth, email));
        const bool oauth = answer.newOAuthLoginFlag.value_or(account && account->seed.oauthLogin);
        return Reply::success({
            {"auth", {{"originUrl", url("auth")}, {"vembUrl", gateway("auth")}}},
            {"core", {{"originUrl", url("api")}, {"vembUrl", gateway("api")}}},
            // The answer's "stream" entry is the content service.
            {"stream", {{"originUrl", url("content")}}},
            {"push", {{"originUrl", url("push")}}},
            {"preview", {{"originUrl", url("preview")}}},
            {"web", {{"originUrl", url("webmail")}}},
            {"sso", {{"originUrl", url("sso")}}},
            {"inside", inside},
            {"newOAuthLoginFlag", oauth},
        });
    });
}

// ---- login -----------------------------------------------------------------

struct LoginInput {
    // Kept as the string that was sent: login() picks the branch by it, and credentialLogin()
    // compares it with the type the credential was issued for.
    std::string authtype;
    json data;
    std::string account;
    std::string dynamicCode;
    json answers;  // questionAndAnswers as sent; null when absent
    // Read for the captcha alone. The security check goes by the session id stored on the account,
    // so a client cannot choose another round by sending a different id.
    std::string sessionId;
    std::string deviceId;
};

// A login's outcome, with the reason kept for the account's record.
struct Outcome {
    Reply reply;
    // JSON rather than int, because the security check answers with string codes while the other
    // outcomes have numeric ones.
    json resultCode;
    // Goes to the account's attempts and not into the reply. An account without a password and a
    // wrong password get the same message, and this is where they differ.
    std::string reason;
};

// The one code fills both the reply and the record, so the two cannot disagree.
Outcome failure(int code, const std::string& message, const std::string& reason) {
    return {Reply::result(code, message), code, reason};
}

// Reads the tokens and their expiry times from the session, so it can be built only after the
// session has been issued.
json loginAnswer(const AuthAccount& account, const Session& session) {
    return {
        {"email", account.seed.email},
        {"nickname", account.seed.nickname},
        {"accessToken", session.accessToken},
        {"refreshToken", session.refreshToken},
        {"userId", account.userId},
        {"deviceId", session.deviceId},
        {"avatarAddr", account.avatarAddr()},
        {"masterAccount", account.masterAccount()},
        {"accountId", account.seed.accountId},
        {"mobile", account.seed.mobile},
        {"accountType", account.seed.accountType},
        {"expiredTime", session.accessExpiresMs},
        {"rtExpiredTime", session.refreshExpiresMs},
    };
}

// The common end of the password, credential and master-token logins. It checks nothing itself, so
// a caller must have finished its own checks first. The device is settled before the session is
// issued because the session carries it, and the answer reports the session's device, not the one
// sent.
Outcome signedIn(AuthState& auth, AuthAccount& account, const LoginInput& in, const std::string& how,
                 int64_t nowMs, std::map<std::string, TokenHolder>& tokens) {
    const std::string device = auth.deviceFor(account.seed.email, in.deviceId);
    const Session& session = auth.issue(account, TokenChannel::Login, how, device, nowMs, tokens);
    return {Reply::success(loginAnswer(account, session)), 200, "signed in"};
}

// Copies the id and the wording but leaves out the expected answer, since the result is sent to
// the client. No questions give an empty array.
json questionsOf(const AuthAccount& account) {
    json questions = json::array();
    for (const SecurityQuestion& q : account.seed.questions) {
        questions.push_back({{"id", q.id}, {"question", q.question}});
    }
    return questions;
}

// Every question answered, each as [{"id": ..., "answer": ...}, ...].
bool answersMatch(const AuthAccount& account, const json& answers) {
    // Without this check an account with no questions would pass the loop below untested and count
    // as answered.
    if (account.seed.questions.empty() || !answers.is_array()) return false;
    for (const SecurityQuestion& q : account.seed.questions) {
        // The first entry with the question's id decides. If id "1" is sent twice, wrong and then
        // right, the question fails. The order of the entries does not matter, and entries for
        // unknown ids are ignored.
        bool matched = false;
        for (const json& a : answers) {
            if (!a.is_object() || text(a, "id") != q.id) continue;
            matched = constantTimeEquals(text(a, "answer"), q.answer);
            break;
        }
        if (!matched) return false;
    }
    return true;
}

// The security-phone or security-question check of a password sign-in
// whose password was right; none when it is met.
std::optional<Outcome> securityCheck(AuthState& auth, AuthAccount& account, const LoginInput& in, int64_t nowMs) {
    // The caller must have made sure that a challenge is set and that it is not the captcha, which
    // passwordLogin() handles before it looks at the password.
    ChallengeKind kind = *account.requiredChallenge;
    if (kind == ChallengeKind::SecurityPhone && account.seed.securityPhone.empty()) {
        kind = ChallengeKind::SecurityQuestions;
    }
    // Re-described without a phone or questions, the account cannot be asked.
    if (kind == ChallengeKind::SecurityQuestions && account.seed.questions.empty()) return std::nullopt;
    const bool phone = kind == ChallengeKind::SecurityPhone;
    // An empty code means none has been made for this account. The age check alone would not tell
    // that apart from a code made at time zero.
    const bool codeLive = !account.phoneCode.empty() &&
                          !auth.expired(account.phoneCodeMs, auth.settings.challengeLifetime, nowMs);
    const bool byCode = phone && codeLive && !in.dynamicCode.empty() &&
                        constantTimeEquals(in.dynamicCode, account.phoneCode);
    // Right answers are accepted in a phone round as well, which is why the questions are part of
    // the error data for both kinds.
    const bool byAnswers = !in.answers.is_null() && answersMatch(account, in.answers);
    if (byCode || byAnswers) {
        // The round is closed by dropping its session, code and count, so the same code cannot
        // pass a later check. The caller then clears the requirement itself.
        auth.challengeSessions.erase(account.challengeSessionId);
        account.challengeSessionId.clear();
        account.phoneCode.clear();
        account.wrongAnswers = 0;
        return std::nullopt;
    }

    // The first sign-in with the right password usually brings neither a code nor answers. It
    // starts a round and must not count as a wrong try.
    const bool tried = !in.dynamicCode.empty() || !in.answers.is_null();
    if (tried) ++account.wrongAnswers;
    // A round is replaced when its session is gone, its phone code has run out, or the wrong tries
    // reach the limit. With a limit of 3, the third wrong try raises the count to 3 and starts a
    // new round at 0. Otherwise the session and code stay, so repeating the sign-in does not
    // change the code.
    const bool newRound = !auth.challengeSessions.count(account.challengeSessionId) || (phone && !codeLive) ||
                          account.wrongAnswers >= auth.settings.maxWrongAnswers;
    if (newRound) {
        account.challengeSessionId = auth.newChallengeSession(account.seed.email, kind, nowMs).id;
        account.wrongAnswers = 0;
        if (phone) {
            // The code is stored on the account and left out of the reply; the client sees just
            // the masked phone number.
            account.phoneCode = randomDigits(6);
            account.phoneCodeMs = nowMs;
        }
    }
    json errorData = {{"sessionId", account.challengeSessionId}, {"questions", questionsOf(account)}};
    if (phone) errorData["securityPhone"] = auth_support::maskPhone(account.seed.securityPhone);
    const char* code = phone ? auth_code::kSecurityPhone : auth_code::kSecurityQuestions;
    std::string message = !tried ? "a security check is needed"
                          : phone ? "the security code or the answers are wrong"
                                  : "the answers are wrong";
    // Built by hand because failure() takes a numeric code and has no place for the error data the
    // client needs to go on.
    json body = {{"resultCode", code}, {"resultMsg", message}, {"data", json::object()}, {"errorData", errorData}};
    return Outcome{Reply::json(body), code, tried ? "security check failed" : "security check sent"};
}

// The order is account, captcha, password, then the phone or question check, so the last one is
// shown only to someone who knows the password. An absent password means it could not be
// decrypted, and a null account in who means none was found.
Outcome passwordLogin(AuthState& auth, const LoginInput& in, const std::optional<std::string>& password,
                      int64_t nowMs, std::map<std::string, TokenHolder>& tokens, AuthAccount** who) {
    AuthAccount* account = auth.find(in.account);
    *who = account;
    // An account without a stored password cannot sign in this way. It is refused here, before the
    // comparison, so an empty password sent by the client can never equal an empty stored one.
    if (!account || account->seed.password.empty()) {
        return failure(auth_code::kWrongPassword, "wrong account or password", "no such account");
    }
    // The captcha comes first, so that passwords cannot be tried without it.
    if (account->requiredChallenge == ChallengeKind::Captcha) {
        bool passed = false;
        auto it = auth.challengeSessions.find(in.sessionId);
        // The captcha must have been solved for this same account. A session of another account
        // neither passes nor is used up by the attempt.
        if (it != auth.challengeSessions.end() && it->second.account == AuthState::lower(account->seed.email)) {
            const ChallengeSession& session = it->second;
            // The age runs from the last image, not from the session's start. The result is worked
            // out before the erase, which ends the life of the session reference.
            passed = session.kind == ChallengeKind::Captcha && session.verified &&
                     !auth.expired(session.imageMs, auth.settings.challengeLifetime, nowMs);
            // A checked captcha carries one sign-in, right or wrong.
            auth.challengeSessions.erase(it);
        }
        if (!passed) {
            // The client gets the id of a new session, fetches an image for it, has the code
            // checked and then signs in again with that id.
            const ChallengeSession& fresh =
                auth.newChallengeSession(account->seed.email, ChallengeKind::Captcha, nowMs);
            json body = {{"resultCode", auth_code::kCaptchaNeeded},
                         {"resultMsg", "a captcha is needed"},
                         {"data", json::object()},
                         {"errorData", {{"sessionId", fresh.id}}}};
            return {Reply::json(body), auth_code::kCaptchaNeeded,
                    in.sessionId.empty() ? "captcha needed" : "captcha not passed"};
        }
    }
    // Reported only after the captcha, and with the same message as a wrong password, so the reply
    // does not show that decryption was what failed.
    if (!password) {
        return failure(auth_code::kWrongPassword, "wrong account or password",
                       "password not encrypted with the service's key");
    }
    if (!constantTimeEquals(*password, account->seed.password)) {
        return failure(auth_code::kWrongPassword, "wrong account or password", "wrong password");
    }
    // A captcha requirement is still set at this point even when it was passed, so it has to be
    // left out here.
    if (account->requiredChallenge && *account->requiredChallenge != ChallengeKind::Captcha) {
        if (auto challenge = securityCheck(auth, *account, in, nowMs)) return *challenge;
    }
    // Cleared only once everything has passed. After a wrong password the requirement stays, and
    // since the captcha was used up, the next attempt needs a new one.
    account->requiredChallenge.reset();
    return signedIn(auth, *account, in, "password", nowMs, tokens);
}

// The variants that sign in with a one-time credential the service issued.
Outcome credentialLogin(AuthState& auth, const LoginInput& in, const std::string& credential, const std::string& how,
                        const std::string& sign, int64_t nowMs, std::map<std::string, TokenHolder>& tokens,
                        AuthAccount** who) {
    // Serves the login types that bring a one-time credential; how names the kind in the recorded
    // reason. An empty credential is refused whatever the map holds.
    auto it = auth.credentials.find(credential);
    if (credential.empty() || it == auth.credentials.end()) {
        return failure(auth_code::kWrongPassword, "invalid credential", "unknown " + how);
    }
    // A copy, because the erase below destroys the entry while its account, type and sign are
    // still needed.
    const LoginCredential issued = it->second;
    // Used once, whatever the outcome.
    auth.credentials.erase(it);
    // The owner comes from the credential, not from the request, so a failed use is recorded with
    // the account it was issued for.
    AuthAccount* account = auth.find(issued.account);
    *who = account;
    // Types "6" and "8" both travel as "authCode". One issued for "6" but sent with "8" is refused
    // here, and is used up all the same.
    if (!account || issued.authtype != in.authtype) {
        return failure(auth_code::kWrongPassword, "invalid credential", how + " of another kind");
    }
    // Applies only to credentials issued with a sign. The other kinds pass an empty one and skip
    // this check.
    if (!issued.sign.empty() && !constantTimeEquals(sign, issued.sign)) {
        return failure(auth_code::kWrongPassword, "invalid credential", "face certificate sign does not match");
    }
    // Naming the account is optional, but a name that is sent must fit. Only the request's side is
    // lowered, so the issued account has to be in lower case.
    if (!in.account.empty() && AuthState::lower(in.account) != issued.account) {
        return failure(auth_code::kWrongPassword, "invalid credential", how + " of another account");
    }
    return signedIn(auth, *account, in, how, nowMs, tokens);
}

// An account bound under a master signs in with the master's access token.
Outcome masterTokenLogin(AuthState& auth, const LoginInput& in, const std::string& masterToken, int64_t nowMs,
                         std::map<std::string, TokenHolder>& tokens, AuthAccount** who) {
    // Looks in the token map shared with the rest of the service. An expiry of 0 or less means no
    // time limit; otherwise the token already counts as expired in the very millisecond of its
    // expiry.
    auto holder = tokens.find(masterToken);
    if (holder == tokens.end() || holder->second.expired ||
        (holder->second.expiresAtMs > 0 && nowMs >= holder->second.expiresAtMs)) {
        return failure(auth_code::kTokenInvalid, "master access token invalid", "master access token not accepted");
    }
    // The token's holder is looked up by address, while the mailbox to sign in is looked up by
    // identity, the same way bind() finds it.
    AuthAccount* master = auth.find(holder->second.account);
    AuthAccount* account = auth.findByIdentity(in.account);
    *who = account;
    bool bound = false;
    if (master && account) {
        const std::string identity = AuthState::lower(account->masterAccount());
        const std::string email = AuthState::lower(account->seed.email);
        // Either name of the mailbox is enough, its origin identity or its address, compared
        // without regard to case. If the master or the mailbox is missing, the loop is skipped and
        // the login is refused.
        for (const Binding& b : master->bound) {
            bound = bound || AuthState::lower(b.originEmail) == identity || AuthState::lower(b.email) == email;
        }
    }
    if (!bound) return failure(auth_code::kWrongPassword, "account not bound", "not bound under the master");
    return signedIn(auth, *account, in, "masterAccessToken", nowMs, tokens);
}

// Reads the input and decrypts the password outside the lock, then picks the login by type and
// records the attempt within one locked step, so no other request can change the account between
// check and sign-in.
Reply login(const RouteRequest& request, ServiceState& state) {
    const RecordedRequest& req = request.request;
    LoginInput in;
    in.authtype = param(req, "authtype");
    const auto data = dataObject(req);
    if (!data) return invalid("data is not a JSON object");
    in.data = *data;
    in.account = text(in.data, "account");
    in.dynamicCode = text(in.data, "dynamicCode");
    in.sessionId = text(in.data, "sessionId");
    in.deviceId = text(in.data, "deviceId");
    // When the field is absent the value stays null, which the security check takes as "no answers
    // sent" rather than as a wrong try.
    if (auto it = in.data.find("questionAndAnswers"); it != in.data.end()) in.answers = *it;

    // These three types share the encrypted password path. Type "7" also uses the "password" field
    // but must stay out of this list, because its value is a plain token.
    const bool passwordType = in.authtype == "1" || in.authtype == "9" || in.authtype == "10";
    const std::string password = text(in.data, "password");
    std::optional<std::string> plain;
    if (passwordType && !password.empty()) {
        // Decrypted before the state is locked: RSA takes its time.
        if (const auto key = auth_support::passwordKey(state)) plain = key->decrypt(password);
    }

    // One time serves the whole login, so the expiry checks and the new session's times agree.
    const int64_t now = request.serviceNowMs;
    return state.with([&](StateData& d) {
        AuthState& auth = d.auth;
        AuthAccount* who = nullptr;
        Outcome outcome;
        if (in.authtype.empty()) {
            outcome = failure(auth_code::kInvalidRequest, "no credential", "no credential");
        } else if (passwordType) {
            // Missing input is answered before the account is looked up, so it leaves no attempt
            // on an account's record.
            outcome = password.empty() || in.account.empty()
                          ? failure(auth_code::kInvalidRequest, "no account or password", "no account or password")
                          : passwordLogin(auth, in, plain, now, d.tokens, &who);
        } else if (in.authtype == "4") {
            outcome = masterTokenLogin(auth, in, text(in.data, "masterAccessToken"), now, d.tokens, &who);
        } else if (in.authtype == "3") {
            outcome = credentialLogin(auth, in, text(in.data, "pavorinToken"), "pavorinToken", "", now, d.tokens, &who);
        } else if (in.authtype == "2") {
            outcome = credentialLogin(auth, in, text(in.data, "loginToken"), "loginToken", "", now, d.tokens, &who);
        } else if (in.authtype == "6") {
            outcome = credentialLogin(auth, in, text(in.data, "authCode"), "authCode", "", now, d.tokens, &who);
        } else if (in.authtype == "8") {
            outcome = credentialLogin(auth, in, text(in.data, "authCode"), "ssoAuthCode", "", now, d.tokens, &who);
        } else if (in.authtype == "7") {
            // The single-sign-on token travels as "password", not encrypted.
            outcome = credentialLogin(auth, in, password, "ssoToken", "", now, d.tokens, &who);
        } else if (in.authtype == "5") {
            outcome = credentialLogin(auth, in, text(in.data, "faceCertifyParam"), "faceCert",
                                      text(in.data, "faceCertifySign"), now, d.tokens, &who);
        } else {
            outcome = failure(auth_code::kInvalidRequest, "unknown authtype", "unknown authtype " + in.authtype);
        }
        // Records successes and failures alike. The login functions set who as soon as the account
        // is found, before their remaining checks, so refused attempts are kept too; without an
        // account there is nowhere to record.
        if (who) who->attempts.push_back({in.authtype, outcome.resultCode, outcome.reason});
        return outcome.reply;
    });
}

// ---- captcha ---------------------------------------------------------------

int dimension(const json& data, const char* key, int fallback) {
    // Anything but a JSON number gives the fallback, including a number sent as a string such as
    // "100".
    auto it = data.find(key);
    if (it == data.end() || !it->is_number()) return fallback;
    // The range is checked as a double before the cast, so a huge value cannot overflow the int.
    // 120.7 becomes 120, while 0.5 and 5000 give the fallback.
    const double value = it->get<double>();
    return value >= 1 && value <= 4096 ? static_cast<int>(value) : fallback;
}

Reply captchaImage(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return invalid("data is not a JSON object");
    const std::string id = text(*data, "sessionid");
    const int width = dimension(*data, "width", 100);
    const int height = dimension(*data, "height", 60);
    const int64_t now = request.serviceNowMs;
    // Yields either a finished error reply or the digits to draw, so that the image itself is
    // drawn after the lock is released.
    const auto drawn = state.with([&](StateData& d) -> std::variant<Reply, std::string> {
        AuthState& auth = d.auth;
        auto it = auth.challengeSessions.find(id);
        if (it == auth.challengeSessions.end()) return Reply::result(auth_code::kCaptchaExpired, "captcha expired");
        // Here the age runs from the session's start. An expired session is replaced by one for
        // the same account and kind, and its id is returned so the client can ask again without a
        // new sign-in.
        if (auth.expired(it->second.createdMs, auth.settings.challengeLifetime, now)) {
            const ChallengeSession& fresh = auth.newChallengeSession(it->second.account, it->second.kind, now);
            return Reply::result(auth_code::kCaptchaExpired, "captcha expired", {{"sessionid", fresh.id}});
        }
        // Every image has a code of its own; the one shown last is the one checked.
        it->second.captchaAnswer = randomDigits(4);
        // Restarts the time allowed for solving. Taking back the verified mark means a solved
        // captcha stops counting once another image is requested.
        it->second.imageMs = now;
        it->second.verified = false;
        return it->second.captchaAnswer;
    });
    if (const Reply* reply = std::get_if<Reply>(&drawn)) return *reply;
    const std::string image = captchaBmp(std::get<std::string>(drawn), width, height);
    return Reply::success({{"imgBase64", base64Encode(image)}, {"sessionid", id}});
}

// Marks the session as verified; passwordLogin() later looks for that mark and uses it up. The
// image must have been requested first, since that is what sets the answer.
Reply captchaCheck(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return invalid("data is not a JSON object");
    const std::string id = text(*data, "sessionid");
    const std::string code = text(*data, "code");
    const int64_t now = request.serviceNowMs;
    return state.with([&](StateData& d) {
        AuthState& auth = d.auth;
        auto it = auth.challengeSessions.find(id);
        if (it == auth.challengeSessions.end()) return Reply::result(auth_code::kCaptchaExpired, "captcha expired");
        ChallengeSession& session = it->second;
        // No image has been drawn yet, or a wrong try has used up the last one. This is not
        // counted as a wrong code, and the session goes on.
        if (session.captchaAnswer.empty()) {
            return Reply::result(auth_code::kCaptchaWrong, "no captcha shown", {{"sessionid", session.id}});
        }
        if (auth.expired(session.imageMs, auth.settings.challengeLifetime, now)) {
            const ChallengeSession& fresh = auth.newChallengeSession(session.account, session.kind, now);
            return Reply::result(auth_code::kCaptchaExpired, "captcha expired", {{"sessionid", fresh.id}});
        }
        if (constantTimeEquals(code, session.captchaAnswer)) {
            session.verified = true;
            return Reply::success({{"sessionid", session.id}});
        }
        // One try per image: the next try needs a new one.
        session.captchaAnswer.clear();
        // The count belongs to the session and a new image does not reset it. With a limit of 3,
        // the third wrong code ends in a new session, even though each was for a different image.
        if (++session.wrongCodes >= auth.settings.maxWrongAnswers) {
            const ChallengeSession& fresh = auth.newChallengeSession(session.account, session.kind, now);
            return Reply::result(auth_code::kCheckTooOften, "check code too often", {{"sessionid", fresh.id}});
        }
        return Reply::result(auth_code::kCaptchaWrong, "captcha wrong", {{"sessionid", session.id}});
    });
}

// ---- tokens ----------------------------------------------------------------

// A failure a test scripted for the refreshes of the token's account.
std::optional<RefreshFailure> scriptedRefreshFailure(AuthState& auth, const std::string& refreshToken) {
    // Searches the sessions of every account for the token, revoked ones included, so a scripted
    // failure can also answer for a session that has ended.
    for (auto& [key, account] : auth.accounts) {
        for (const Session& session : account.sessions) {
            if (session.refreshToken != refreshToken || account.refreshFailures.empty()) continue;
            // Copied before it may be removed from the queue. A one-time failure followed by a
            // sticky one gives the first once and then the second on each later refresh.
            RefreshFailure failure = account.refreshFailures.front();
            if (!failure.sticky) account.refreshFailures.pop_front();
            return failure;
        }
    }
    return std::nullopt;
}

Reply refreshToken(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return invalid("data is not a JSON object");
    const std::string token = text(*data, "refreshToken");
    const int64_t now = request.serviceNowMs;
    return state.with([&](StateData& d) {
        AuthState& auth = d.auth;
        // Scripted failures come before the real lookup, so such a refresh issues no token and
        // leaves the session as it was.
        if (auto scripted = scriptedRefreshFailure(auth, token)) {
            if (scripted->kind == RefreshFailure::Kind::Network) return Reply::drop();
            return Reply::result(scripted->code, scripted->message);
        }
        AuthAccount* owner = nullptr;
        // The owner is filled in along with the session, so it may be used only after the null
        // check below.
        Session* session = auth.sessionForRefresh(token, TokenChannel::Login, now, &owner);
        if (!session) return Reply::result(auth_code::kRefreshTokenInvalid, "refresh token invalid or expired");
        // Only the access token is replaced. The answer names no refresh token, so the client goes
        // on using the one it sent.
        auth.replaceAccessToken(*session, owner->seed.email, now, d.tokens);
        return Reply::success({{"accessToken", session->accessToken}, {"expiredTime", session->accessExpiresMs}});
    });
}

Reply logout(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return invalid("data is not a JSON object");
    const std::string refresh = text(*data, "refreshToken");
    const std::string access = text(*data, "accessToken");
    return state.with([&](StateData& d) {
        // The session is named by its refresh token, else by its access
        // token; a token of another session does not reach that one.
        for (const std::string* wanted : {&refresh, &access}) {
            // Either token may be missing. An empty one is skipped so that it cannot match a
            // session whose token is empty.
            if (wanted->empty()) continue;
            for (auto& [key, account] : d.auth.accounts) {
                for (Session& session : account.sessions) {
                    // Comparing the pointer, not the text, tells which of the two tokens this
                    // round is about and so which field to look at.
                    const bool match = wanted == &refresh ? session.refreshToken == *wanted
                                                          : session.accessToken == *wanted;
                    // A session already revoked is passed over, so a second logout records nothing
                    // more and reaches the plain success at the end.
                    if (!match || session.revoked) continue;
                    // Both tokens are recorded before the session is revoked, so the list holds
                    // them as they were, whatever revoking does to the session.
                    account.revokedByLogout.push_back(session.accessToken);
                    account.revokedByLogout.push_back(session.refreshToken);
                    AuthState::revoke(session, "logout", d.tokens);
                    return Reply::success();
                }
            }
        }
        // Signing out twice is still signed out.
        return Reply::success();
    });
}

// ---- binding ---------------------------------------------------------------

Reply bindRefused(const std::string& message) {
    // The request itself counts as successful. The refusal is in its data, as a false "success"
    // and a list with one error, so clients must read the data and not just the result code.
    return Reply::success(
        {{"success", false}, {"fail", json::array({{{"errorCode", auth_code::kBindRefused}, {"errorMsg", message}}})}});
}

Reply bind(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return invalid("data is not a JSON object");
    const std::string origin = text(*data, "originEmail");
    const std::string email = text(*data, "email");
    const std::string name = text(*data, "name");
    if (origin.empty()) return bindRefused("no account to bind");
    const int64_t now = request.serviceNowMs;
    return state.with([&](StateData& d) {
        AuthState& auth = d.auth;
        // Both lookups give the stored account itself, so comparing addresses below is enough to
        // notice a master that binds its own mailbox. That case succeeds without adding a binding.
        AuthAccount& master = auth.ensure(request.request.token.account);
        AuthAccount* account = auth.findByIdentity(origin);
        if (!account) return bindRefused("unknown account");
        if (account == &master) return Reply::success({{"success", true}});
        // The address is optional. When sent, it must be that of the account found by its origin,
        // apart from case.
        if (!email.empty() && AuthState::lower(email) != AuthState::lower(account->seed.email)) {
            return bindRefused("the address is not the account's");
        }
        // Binding needs the mailbox's own sign-in: a token of the master
        // alone cannot attach a mailbox it never proved it holds.
        if (account->liveSessions(now).empty()) return bindRefused("the account has not signed in");
        // Keeps each mailbox under one master at most. The master's own list is left out, so that
        // binding the same mailbox again reaches the update below instead of being refused.
        for (auto& [key, other] : auth.accounts) {
            if (&other == &master) continue;
            for (const Binding& b : other.bound) {
                if (AuthState::lower(b.originEmail) == AuthState::lower(account->masterAccount())) {
                    return bindRefused("the account is bound to another account");
                }
            }
        }
        // Takes the identity and address from the account rather than from the request, so the
        // stored spelling is the account's own. The name is kept as sent.
        Binding binding{account->masterAccount(), account->seed.email, name};
        // Binding again replaces the entry instead of adding a second. Binding with the name "A"
        // and then "B" leaves one entry, named "B".
        for (Binding& b : master.bound) {
            if (AuthState::lower(b.originEmail) == AuthState::lower(binding.originEmail)) {
                b = binding;
                return Reply::success({{"success", true}});
            }
        }
        master.bound.push_back(binding);
        return Reply::success({{"success", true}});
    });
}

Reply unbind(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data) return invalid("data is not a JSON object");
    // Lowered once here; the stored values are lowered in the comparison. The one value may name
    // either the origin identity or the address of the bound mailbox.
    const std::string origin = AuthState::lower(text(*data, "originEmail"));
    if (origin.empty()) return invalid("no account to unbind");
    return state.with([&](StateData& d) {
        AuthAccount& master = d.auth.ensure(request.request.token.account);
        // Removes whatever matches, and finding nothing is no error, so unbinding twice gives the
        // same answer both times.
        std::erase_if(master.bound, [&](const Binding& b) {
            return AuthState::lower(b.originEmail) == origin || AuthState::lower(b.email) == origin;
        });
        return Reply::success();
    });
}

Reply attachedAccounts(const RouteRequest& request, ServiceState& state) {
    return state.with([&](StateData& d) {
        json acls = json::array();
        // Uses find() where bind() uses ensure(), so listing needs no account to exist: an unknown
        // one simply has an empty list.
        if (const AuthAccount* master = d.auth.find(request.request.token.account)) {
            for (const Binding& b : master->bound) {
                acls.push_back({{"originEmail", b.originEmail}, {"email", b.email}, {"name", b.name}});
            }
        }
        return Reply::success({{"acls", acls}});
    });
}

}  // namespace

// The values stand in the order name, service, method, pattern, policy, handler. The first four
// are all text, so a swapped pair would still compile. The two captcha routes share one path and
// differ by method: GET draws the image and POST checks the code.
void addAuthRoutes(Router& router) {
    router.add({"apilocation", "Locate", "GET", "v1/system/apilocation", kSigned, locate});
    router.add({"login", "auth", "POST", "v1/system/login", kSigned, login});
    router.add({"refreshtoken", "auth", "POST", "v1/system/refreshtoken", kSigned, refreshToken});
    router.add({"logout", "auth", "POST", "v1/system/logout", kSigned, logout});
    router.add({"captcha", "auth", "GET", "v1/edusystem/imagecheckcode", kSigned, captchaImage});
    router.add({"verify_captcha", "auth", "POST", "v1/edusystem/imagecheckcode", kSigned, captchaCheck});
    router.add({"bindaccount", "api", "POST", "v1/system/bindaccount", kSignedWithToken, bind});
    router.add({"unbindaccount", "api", "POST", "v1/system/unbindaccount", kSignedWithToken, unbind});
    router.add({"getacls", "api", "GET", "v1/system/getacls", kSignedWithToken, attachedAccounts});
}

}  // namespace quenrak::testservice
