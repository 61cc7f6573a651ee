#include "UI/Contacts/contact_localization.h"

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/wan_pinyin_converter.h"

#include <QSet>

namespace kvm {

const QHash<QString, QString>& KVMContactLocalization::localizationDictionary() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const auto folder = [&](const char* word, const char* key) {
            t.insert(QString::fromLatin1(word), QStringLiteral("contact.folder.list.") + QString::fromLatin1(key));
        };
        folder("contact", "contact.title");
        folder("contact group", "contact.group.title");
        folder("star contact", "star.contact");
        folder("ungrouped", "ungrouped");
        folder("all", "all");
        folder("friend", "friend");
        folder("colleague", "colleague");
        // The field words are their own key's last part.
        for (const char* word :
             {"email",       "mobile",      "remark",      "jobTitle",         "departmentName", "nickName",
              "name",        "indirectPhone", "companyName", "workNo",         "phone",          "address",
              "date",        "work",        "im",          "community",        "home",           "workEmail",
              "homeEmail",   "backupEmail", "mobilePhone", "homePhone",        "workPhone",      "bussinessFax",
              "homeAddress", "bussinessAddress", "birthday", "anniversary",    "department",     "title",
              "imQQ",        "imParlay",    "imMSN",       "imYahoo",          "renren",         "kaixin",
              "xinlangweibo", "tengxunweibo", "homepage"}) {
            t.insert(QString::fromLatin1(word), QStringLiteral("contact.common.") + QString::fromLatin1(word));
        }
        return t;
    }();
    return table;
}

QString KVMContactLocalization::localizationForKey(const QString& word) {
    return localizationDictionary().value(word, word);
}

QString KVMContactLocalization::label(const QString& word) {
    const QString key = localizationForKey(word);
    // A word of the table, or a key of the strings table (the folder
    // column's group titles): its text. Anything else is a name the user
    // gave (a group, a field label) and is shown as it stands, without a
    // lookup that would report a missing text for it.
    if (key == word) {
        static const QSet<QString> keys = [] {
            const QStringList all = localizedKeys(QStringLiteral("KVMLocalized"), wan_preferredLanguage());
            return QSet<QString>(all.begin(), all.end());
        }();
        if (!keys.contains(word)) return word;
    }
    return localized(key);
}

QString contactSectionLetter(const QString& pinyinName) {
    if (pinyinName.isEmpty()) return QStringLiteral("#");
    const QString first = pinyinName.left(1).toUpper();
    if (first >= QLatin1String("A") && first <= QLatin1String("Z")) return first;
    return QStringLiteral("#");
}

void setContactNameForms(WANMutableContact& contact) {
    const QString name = contact.name();
    const QString pinyin = WANPinyinConverter::pinyin(name);
    contact.setPinYinName(pinyin);
    contact.setJianPinName(WANPinyinConverter::jianpin(name));
    contact.setGroupName(contactSectionLetter(pinyin));
    contact.setDisplayName(name);
}

}  // namespace kvm
