#include "tools/tallystone-standin/standin.h"

#include <glib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fstream>

#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>
#include "common/file_io.h"

namespace standin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader =
    "OFXHEADER: 100\r\nDATA: OFXSGML\r\nVERSION: 102\r\nSECURITY: NONE\r\nENCODING: USASCII\r\n"
    "CHARSET: 1252\r\nCOMPRESSION: NONE\r\nOLDFILEUID: NONE\r\nNEWFILEUID: NONE\r\n";

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}

xmlNode* Child(xmlNode* parent, const char* name) {
    if (parent == nullptr) {
        return nullptr;
    }
    for (xmlNode* c = parent->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, X(name)) == 0) {
            return c;
        }
    }
    return nullptr;
}

xmlNode* Path(xmlNode* node, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        node = Child(node, name);
    }
    return node;
}

std::string Text(xmlNode* node) {
    if (node == nullptr) {
        return {};
    }
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

bool WriteText(const fs::path& file, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (out.fail()) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

// Runs a program and waits for it; false when it cannot run or fails.
bool Run(std::initializer_list<std::string> args, std::string& error) {
    std::vector<gchar*> argv;
    for (const auto& a : args) {
        argv.push_back(g_strdup(a.c_str()));
    }
    argv.push_back(nullptr);
    gint status = 0;
    GError* gerror = nullptr;
    const bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                  nullptr, nullptr, nullptr, &status, &gerror);
    for (gchar* a : argv) {
        g_free(a);
    }
    if (!ran) {
        error = std::string(*args.begin()) + ": " + (gerror != nullptr ? gerror->message : "");
        g_clear_error(&gerror);
        return false;
    }
    if (!g_spawn_check_wait_status(status, nullptr)) {
        error = std::string(*args.begin()) + " failed";
        return false;
    }
    return true;
}

bool HasProgram(const char* name) {
    gchar* path = g_find_program_in_path(name);
    g_free(path);
    return path != nullptr;
}

// A desktop entry's Exec argument as it stands in the file: quoted, its
// reserved characters escaped with a backslash, and every backslash doubled
// once more for the key file itself.
std::string DesktopQuote(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\\') {
            quoted += "\\\\\\\\";
            continue;
        }
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
        }
        quoted += c;
    }
    return quoted + "\"";
}

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

KeyFile LoadKeyFile(const fs::path& file) {
    KeyFile keys(g_key_file_new(), &g_key_file_free);
    g_key_file_load_from_file(
        keys.get(), file.c_str(),
        static_cast<GKeyFileFlags>(G_KEY_FILE_KEEP_COMMENTS | G_KEY_FILE_KEEP_TRANSLATIONS),
        nullptr);
    return keys;
}

bool SaveKeyFile(const KeyFile& keys, const fs::path& file, std::string& error) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    GError* gerror = nullptr;
    if (!g_key_file_save_to_file(keys.get(), file.c_str(), &gerror)) {
        error = "cannot write " + file.string() + ": " + (gerror != nullptr ? gerror->message : "");
        g_clear_error(&gerror);
        return false;
    }
    return true;
}

constexpr const char* kDefaults = "Default Applications";

}  // namespace

const std::vector<Account>& DemoAccounts() {
    static const std::vector<Account> accounts = {
        {"Cheque Account", "CHECKING", "AUD", "12345678", "062000", "TLYS-DEMO"},
        {"Savings Account", "SAVINGS", "AUD", "87654321", "062000", "TLYS-DEMO"},
        {"Visa Card", "CREDIT", "AUD", "4111222233334444", "062000", "TLYS-DEMO"},
    };
    return accounts;
}

std::string AccountListText() {
    std::string text;
    for (const auto& a : DemoAccounts()) {
        text += a.name + "," + a.type + "," + a.currency + "," + a.number + "," + a.branch + "," +
                a.bid + "\r\n";
    }
    return text;
}

bool WriteAccountList(const fs::path& file, std::string& error) {
    const std::string text = AccountListText();
    const qifimport::FileError e =
        qifimport::WriteFileWhole(file, {text}, qifimport::kOwnerWritable);
    if (e.failed()) {
        error = "cannot write " + file.string() + ": " + e.Reason();
        return false;
    }
    return true;
}

Statement ReadStatement(const fs::path& file) {
    Statement statement;
    const auto read = qifimport::ReadWholeFile(file);
    if (!read) {
        statement.error = "The file " + file.string() + " cannot be read.";
        return statement;
    }
    const std::string& bytes = *read;
    if (bytes.compare(0, kHeader.size(), kHeader) != 0) {
        statement.error = file.string() +
                          " is not a statement file: it does not begin with the "
                          "OFX 1.02 header.";
        return statement;
    }
    const std::string_view body = std::string_view(bytes).substr(kHeader.size());
    xmlDocPtr doc =
        xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, "windows-1252",
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        const xmlError* e = xmlGetLastError();
        statement.error =
            "The statement in " + file.string() + " cannot be read" +
            (e != nullptr && e->message != nullptr ? std::string(": ") + OneLine(e->message)
                                                   : std::string("."));
        return statement;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    if (root == nullptr || xmlStrcmp(root->name, X("OFX")) != 0) {
        statement.error = "The statement in " + file.string() + " has no OFX element.";
        xmlFreeDoc(doc);
        return statement;
    }
    xmlNode* bank = Path(root, {"BANKMSGSRSV1", "STMTTRNRS", "STMTRS"});
    xmlNode* card = Path(root, {"CREDITCARDMSGSRSV1", "CCSTMTTRNRS", "CCSTMTRS"});
    xmlNode* stmt = bank != nullptr ? bank : card;
    std::string number;
    std::string branch;
    if (bank != nullptr) {
        number = Text(Path(bank, {"BANKACCTFROM", "ACCTID"}));
        branch = Text(Path(bank, {"BANKACCTFROM", "BANKID"}));
    } else if (card != nullptr) {
        number = Text(Path(card, {"CCACCTFROM", "ACCTID"}));
    } else {
        statement.error = "The file " + file.string() + " holds no bank or credit-card statement.";
        xmlFreeDoc(doc);
        return statement;
    }
    for (const auto& a : DemoAccounts()) {
        const bool credit = a.type == "CREDIT";
        if (a.number == number && (card != nullptr ? credit : !credit && a.branch == branch)) {
            statement.account = &a;
        }
    }
    if (statement.account == nullptr) {
        statement.error = "The statement in " + file.string() + " is for account " +
                          (number.empty() ? std::string("(none)") : number) +
                          (bank != nullptr ? " at bank " + (branch.empty() ? "(none)" : branch)
                                           : std::string(" (credit card)")) +
                          ", which is not one of your Tallystone accounts.";
        xmlFreeDoc(doc);
        return statement;
    }
    for (xmlNode* t = Child(stmt, "BANKTRANLIST") ? Child(stmt, "BANKTRANLIST")->children : nullptr;
         t != nullptr; t = t->next) {
        if (t->type != XML_ELEMENT_NODE || xmlStrcmp(t->name, X("STMTTRN")) != 0) {
            continue;
        }
        statement.transactions.push_back({Text(Child(t, "DTPOSTED")), Text(Child(t, "TRNAMT")),
                                          Text(Child(t, "TRNTYPE")), Text(Child(t, "FITID")),
                                          Text(Child(t, "NAME")), Text(Child(t, "MEMO"))});
    }
    xmlFreeDoc(doc);
    return statement;
}

fs::path UserDataFolder() {
    return g_get_user_data_dir();
}

fs::path UserConfigFolder() {
    return g_get_user_config_dir();
}

fs::path JournalPath(const fs::path& dataFolder) {
    return dataFolder / "tallystone-standin" / "journal.txt";
}

bool AppendToJournal(const fs::path& journal, const Statement& statement, const fs::path& source,
                     std::string& error) {
    std::string lines;
    for (const auto& t : statement.transactions) {
        lines += OneLine(statement.account->name) + "\t" + OneLine(t.date) + "\t" +
                 OneLine(t.amount) + "\t" + OneLine(t.type) + "\t" + OneLine(t.fitid) + "\t" +
                 OneLine(t.name) + "\t" + OneLine(t.memo) + "\t" + OneLine(source.string()) + "\n";
    }
    std::error_code ec;
    fs::create_directories(journal.parent_path(), ec);
    std::ofstream out(journal, std::ios::binary | std::ios::app);
    out << lines;
    out.close();
    if (out.fail()) {
        error = "The journal " + journal.string() + " cannot be written.";
        return false;
    }
    return true;
}

bool Register(const fs::path& executable, const fs::path& dataFolder, const fs::path& configFolder,
              std::string& error) {
    const std::string mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        std::string(kMimeType) +
        "\">\n"
        "    <comment>Tallystone statement file</comment>\n"
        "    <glob pattern=\"*.tsw\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    if (!WriteText(dataFolder / "mime" / "packages" / "tallystone-standin.xml", mime, error) ||
        !Run({"update-mime-database", (dataFolder / "mime").string()}, error)) {
        return false;
    }
    const std::string desktop =
        "[Desktop Entry]\nType=Application\nName=Tallystone (stand-in)\n"
        "Comment=Imports TSW statement files into the demo accounts\n"
        "Exec=" +
        DesktopQuote(fs::absolute(executable).string()) +
        " %f\nMimeType=" + std::string(kMimeType) + ";\nNoDisplay=true\nTerminal=false\n";
    if (!WriteText(dataFolder / "applications" / kDesktopFile, desktop, error)) {
        return false;
    }
    if (HasProgram("update-desktop-database") &&
        !Run({"update-desktop-database", (dataFolder / "applications").string()}, error)) {
        return false;
    }
    const fs::path list = configFolder / "mimeapps.list";
    KeyFile keys = LoadKeyFile(list);
    g_key_file_set_string(keys.get(), kDefaults, kMimeType, kDesktopFile);
    return SaveKeyFile(keys, list, error);
}

bool Unregister(const fs::path& dataFolder, const fs::path& configFolder, std::string& error) {
    std::error_code ec;
    if (fs::remove(dataFolder / "mime" / "packages" / "tallystone-standin.xml", ec) &&
        !Run({"update-mime-database", (dataFolder / "mime").string()}, error)) {
        return false;
    }
    if (fs::remove(dataFolder / "applications" / kDesktopFile, ec) &&
        HasProgram("update-desktop-database") &&
        !Run({"update-desktop-database", (dataFolder / "applications").string()}, error)) {
        return false;
    }
    const fs::path list = configFolder / "mimeapps.list";
    if (!fs::exists(list)) {
        return true;
    }
    KeyFile keys = LoadKeyFile(list);
    gsize count = 0;
    gchar** apps = g_key_file_get_string_list(keys.get(), kDefaults, kMimeType, &count, nullptr);
    if (apps == nullptr) {
        return true;
    }
    std::vector<const gchar*> kept;
    for (gsize i = 0; i < count; ++i) {
        if (std::string_view(apps[i]) != kDesktopFile) {
            kept.push_back(apps[i]);
        }
    }
    if (kept.size() != count) {
        if (kept.empty()) {
            g_key_file_remove_key(keys.get(), kDefaults, kMimeType, nullptr);
        } else {
            g_key_file_set_string_list(keys.get(), kDefaults, kMimeType, kept.data(), kept.size());
        }
    }
    g_strfreev(apps);
    return kept.size() == count || SaveKeyFile(keys, list, error);
}

}  // namespace standin
