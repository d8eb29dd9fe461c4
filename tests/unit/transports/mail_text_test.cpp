/*
 * Checks the text side of outgoing mail: address lists, header values, encoded subjects,
 * quoted-printable bodies, dates and message ids. The functions are called directly on strings and
 * nothing is sent. Where the exact cut points are left open, the tests walk through the encoded
 * output piece by piece and check the length limit on each piece.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "transports/mail/address_list.h"
#include "transports/mail/mail_text.h"

namespace qorvex::transports {
namespace {

TEST(AddressList, OnlyTheRealAddressesOfAList) {
    using V = std::vector<std::string>;
    // The semicolons give five pieces; each is trimmed and the three left empty are dropped.
    EXPECT_EQ(split_addresses(" ana@x.com ;; ;beto@y.org; \t"), (V{"ana@x.com", "beto@y.org"}));
    EXPECT_EQ(split_addresses(""), V{});
    EXPECT_EQ(split_addresses(" ; ;"), V{});
    // A line break inside an entry cannot reach the envelope or a header.
    EXPECT_EQ(split_addresses("ana@x.com\r\nRCPT TO:<z@z>"), (V{"ana@x.comRCPT TO:<z@z>"}));
    EXPECT_EQ(envelope_address("Ana Souza <ana@x.com>"), "ana@x.com");
    EXPECT_EQ(envelope_address("ana@x.com"), "ana@x.com");
}

TEST(MailText, HeaderValuesStayOnOneLine) {
    // CR and LF vanish with nothing in their place, so the injected text stays part of the same
    // value. A tab turns into a blank, and DEL is removed.
    EXPECT_EQ(header_value("Erros\r\nBcc: alvo@x.com"), "ErrosBcc: alvo@x.com");
    EXPECT_EQ(header_value("a\tb\x7f"), "a b");
    EXPECT_EQ(trim_controls(" \r\n a b \t"), "a b");
}

TEST(MailText, EncodedWordsOnlyForTextThatNeedsThem) {
    EXPECT_EQ(encode_header_text("Erros do agente"), "Erros do agente");
    EXPECT_EQ(encode_header_text("Notificação"), "=?UTF-8?Q?Notifica=C3=A7=C3=A3o?=");
    // A long subject is cut into words of at most 75 characters, never inside a letter.
    const std::string long_text(40, 'a');
    // The accented part takes 13 characters once encoded, so the text needs 40 + 13 + 40 = 93. The
    // markers around a word use 12 of its 75 characters, which leaves 63 and forces at least two
    // words.
    const std::string encoded = encode_header_text(long_text + "ção" + long_text);
    std::size_t start = 0;
    int words = 0;
    while (start < encoded.size()) {
        std::size_t end = encoded.find(' ', start);
        end = end == std::string::npos ? encoded.size() : end;
        const std::string word = encoded.substr(start, end - start);
        EXPECT_LE(word.size(), 75U) << word;
        EXPECT_EQ(word.rfind("=?UTF-8?Q?", 0), 0U) << word;
        // C3 is the first byte of both two-byte letters here, so a word ending in it would have
        // split a letter.
        EXPECT_EQ(word.find("=C3?="), std::string::npos) << word;
        start = end + 1;
        ++words;
    }
    EXPECT_GE(words, 2);
}

TEST(MailText, QuotedPrintableBodies) {
    // A lone LF, a lone CR and a CRLF pair each count as one line break, so the pair is not
    // doubled.
    EXPECT_EQ(crlf_lines("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
    // A blank is written as =20 only where it ends a line; the one between words stays as it is.
    EXPECT_EQ(quoted_printable("operação = ok \r\nfim"), "opera=C3=A7=C3=A3o =3D ok=20\r\nfim");
    // Long lines get soft breaks; no encoded line passes 76 characters.
    const std::string encoded = quoted_printable(std::string(200, 'x') + "é");
    std::size_t start = 0;
    std::string decoded;
    while (start < encoded.size()) {
        std::size_t end = encoded.find("\r\n", start);
        end = end == std::string::npos ? encoded.size() : end;
        const std::string line = encoded.substr(start, end - start);
        EXPECT_LE(line.size(), 76U);
        // A final "=" marks a soft break and is taken off to join the pieces again. It cannot be
        // content, since a literal equals sign would be written =3D.
        decoded += line.back() == '=' ? line.substr(0, line.size() - 1) : line;
        start = end + 2;
    }
    EXPECT_EQ(decoded, std::string(200, 'x') + "=C3=A9");
}

TEST(MailText, DateAndMessageId) {
    const std::string date = mail_date(0);
    // "Thu, 01 Jan 1970 ..." or the evening before, in the machine's zone.
    EXPECT_TRUE(date.rfind("Thu, 01 Jan 1970 ", 0) == 0 || date.rfind("Wed, 31 Dec 1969 ", 0) == 0)
        << date;
    // Comparing lengths fixes the layout, with a two-digit day and a signed four-digit zone,
    // without fixing the machine's zone.
    EXPECT_EQ(date.size(), std::string("Thu, 01 Jan 1970 00:00:00 +0000").size());
    const std::string a = new_message_id("Agente <agente@empresa.com.br>");
    EXPECT_EQ(a.front(), '<');
    EXPECT_NE(a.find("@empresa.com.br>"), std::string::npos);
    // The same address must still give a different id on each of these calls.
    EXPECT_NE(a, new_message_id("agente@empresa.com.br"));
    // Without a sender address the domain part falls back to localhost.
    EXPECT_NE(new_message_id("").find("@localhost>"), std::string::npos);
}

} // namespace
} // namespace qorvex::transports
