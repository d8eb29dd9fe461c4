/*
 * Exercises the XML model from both sides: text is parsed into a tree of elements, the tree is
 * inspected or changed, and it is written back as text. Many tests close the loop by parsing what
 * was written and comparing it with the start. The rest cover parse errors with their code, data
 * and line, the size limits, the list operations on children and attributes, and loading and
 * saving files. Each test builds its own documents, so no state passes between them.
 */
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "shared/xml/xml_element.h"
#include "shared/xml/xml_text.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::xml {
namespace {

using test::TempDir;

// The error a parse raises, with the model's own record of it checked against it.
XmlError parse_error(const std::string& text) {
    // Lives outside the try block so that its error record can still be read in the handler.
    TXmlElement doc;
    try {
        doc.setXmlText(text);
    } catch (const XmlError& e) {
        EXPECT_EQ(doc.LastErrorCode(), e.code());
        EXPECT_EQ(doc.LastErrorData(), e.data());
        EXPECT_EQ(doc.CurrentLineNumber(), e.line());
        return e;
    }
    // ADD_FAILURE lets the function go on, which it must, as it has to return a value; the fatal
    // ASSERT macros work only in functions returning void. The dummy error then fails the caller's
    // comparisons too.
    ADD_FAILURE() << "parsed: " << text;
    return XmlError(0, "", 0);
}

TEST(XmlModel, ParsesAndWritesBackWithIndentation) {
    TXmlElement doc;
    doc.setXmlText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<Gabaritos><Gabarito CodProtocolo=\"7\" Descricao=\"Notas\"/>"
                   "<Gabarito CodProtocolo='12' Descricao=\"Doze\"></Gabarito></Gabaritos>");
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(doc.TagXml(), nullptr);
    EXPECT_EQ(doc.TagXml()->Attributes().f_GetValues("encoding"), "UTF-8");
    EXPECT_EQ(doc.Name(), "Gabaritos");
    ASSERT_EQ(doc.ChildrenElements().Count(), 2u);
    EXPECT_EQ(doc.ChildrenElements().f_GetItems(1).Attributes().f_GetValues("CodProtocolo"), "12");

    doc.setIndent(true);
    // Indented output puts one blank per level and ends lines with CRLF. Single quotes come back
    // as double ones, and an element without content is written in the short form, even if it was
    // read with a closing tag.
    EXPECT_EQ(doc.XmlText(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                             "<Gabaritos>\r\n"
                             " <Gabarito CodProtocolo=\"7\" Descricao=\"Notas\"/>\r\n"
                             " <Gabarito CodProtocolo=\"12\" Descricao=\"Doze\"/>\r\n"
                             "</Gabaritos>\r\n");
    doc.setIndent(false);
    EXPECT_EQ(doc.XmlText(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><Gabaritos>"
                             "<Gabarito CodProtocolo=\"7\" Descricao=\"Notas\"/>"
                             "<Gabarito CodProtocolo=\"12\" Descricao=\"Doze\"/></Gabaritos>");
}

TEST(XmlModel, ValuesAreWrittenAsReferencesAndReadBackUnchanged) {
    const std::string values[] = {
        "a & b < c > d",           "aspas \" e ' apóstrofo", "ação é Ω 😀",
        "linha 1\r\nlinha 2\tfim", "&amp; já escrito",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        TXmlElement doc("R");
        doc.AppendAttribute("v", value);
        // The value goes in both as an attribute and as character data, since the two are written
        // and read in different places.
        doc.AddChild("D").v_Dados = value;
        const std::string text = doc.XmlText();
        for (const char c : text) {
            // Output without indentation holds printable ASCII only. Line breaks and tabs in a
            // value must therefore be written as references too, or they would fall below 32 here.
            ASSERT_TRUE(static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 128)
                << text;
        }
        TXmlElement back;
        back.setXmlText(text);
        EXPECT_EQ(back.Attributes().f_GetValues("v"), value);
        EXPECT_EQ(back.ChildrenElements().f_GetCharacterDataByName("D"), value);
    }
    TXmlElement doc("R");
    doc.AppendAttribute("v", "ç<");
    // "ç" is U+00E7, which is 231 in decimal.
    EXPECT_EQ(doc.XmlText(), "<R v=\"&#231;&lt;\"/>");
}

TEST(XmlModel, ReferencesGiveOneCharacterAndUnknownOnesAQuestionMark) {
    // Numbers that name no character give "?": 0, the surrogate D800, and 1114112, one past the
    // last code point 0x10FFFF. Where no complete reference follows, only the ampersand is
    // replaced and the rest stays, so "&#12 c" becomes "?#12 c".
    const std::pair<const char*, const char*> cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"a&nbsp;b", "a b"},
        {"&#65;&#x42;&#231;", "ABç"},
        {"&copy; &#0; &#1114112; &#xD800;", "? ? ? ?"},
        {"a & b &#12 c", "a ? b ?#12 c"},
        {"&lt;lt;", "<lt;"}, // a reference never expands into another
    };
    for (const auto& [data, expected] : cases) {
        SCOPED_TRACE(data);
        TXmlElement doc;
        doc.setXmlText(std::string("<a v=\"") + data + "\">" + data + "</a>");
        EXPECT_EQ(doc.Attributes().f_GetValues("v"), expected);
        EXPECT_EQ(doc.v_Dados, expected);
    }
}

TEST(XmlModel, CommentsCdataAndDataKeepTheirPlaces) {
    const std::string text = "<?xml version=\"1.0\"?>\n<!-- antes -->\n"
                             "<raiz a=\"1\">\n  texto  \n<filho>x</filho> depois\n"
                             "<![CDATA[<cru> & ]]>cauda<!-- dentro --><vazio/>\n</raiz>\n"
                             "<!-- fim -->\n";
    TXmlElement doc;
    doc.setXmlText(text);
    EXPECT_EQ(doc.CurrentLineNumber(), 9);
    EXPECT_EQ(doc.v_Dados, "texto");
    const auto& kids = doc.ChildrenElements();
    ASSERT_EQ(kids.Count(), 4u);
    // Text that follows a child is kept on that child, not on the parent. This is how "depois"
    // finds its place between two siblings again when the tree is written.
    EXPECT_EQ(kids.f_GetItems(0).v_DadosExtrasDoPai, "depois");
    EXPECT_EQ(kids.f_GetItems(1).ElementType(), TElementType::etCdata);
    EXPECT_EQ(kids.f_GetItems(1).v_Dados, "<cru> & ");
    EXPECT_EQ(kids.f_GetItems(1).CharDataExtra(), "cauda");
    EXPECT_EQ(kids.f_GetItems(2).ElementType(), TElementType::etComent);
    // Comments outside the root hang on the XML tag. The type of the second one marks it as coming
    // after the root, so it is written there and not before.
    ASSERT_EQ(doc.TagXml()->ChildrenElements().Count(), 2u);
    EXPECT_EQ(doc.TagXml()->ChildrenElements().f_GetItems(1).ElementType(),
              TElementType::etComentPos);

    const std::string written = doc.XmlText();
    EXPECT_EQ(written, "<?xml version=\"1.0\" ?><!-- antes --><raiz a=\"1\">texto"
                       "<filho>x</filho>depois<![CDATA[<cru> & ]]>cauda<!-- dentro -->"
                       "<vazio/></raiz><!-- fim -->");
    // Writing without indentation must lose nothing: a document read from that text has to print
    // the same as the first one once both are indented.
    TXmlElement again;
    again.setXmlText(written);
    again.setIndent(true);
    doc.setIndent(true);
    EXPECT_EQ(again.XmlText(), doc.XmlText());
    EXPECT_EQ(doc.Content(), " texto\r\n <filho>x</filho>\r\n depois\r\n"
                             " <![CDATA[<cru> & ]]>\r\n cauda\r\n <!-- dentro -->\r\n"
                             " <vazio/>\r\n");
}

TEST(XmlModel, ParseErrorsGiveCodeDataAndLine) {
    struct Case {
        std::string text;
        int code;
        std::string data;
        int line;
    };
    // The data is a name, a pair of names or the text at the point of failure, cut to 20
    // characters as in the DOCTYPE row. The line is where parsing stopped: "</c>" follows two line
    // breaks, hence 3. A comment ahead of the root is refused when there is no XML tag to hold it.
    // A DOCTYPE ends the parse at once, so the entity it declares is never used.
    const Case cases[] = {
        {"<a>\n<b>\n</c></a>", 109, "c <> b", 3},
        {"  texto", 101, "texto", 1},
        {"", 101, "", 1},
        {"<a><b>texto", 102, "</b>", 1},
        {"<a x=\"1", 102, "x", 1},
        {"<a><!-- sem fim", 102, "<!--", 1},
        {"<a x 1/>", 105, "x", 1},
        {"<a x=1/>", 106, "x", 1},
        {"<a x=\"1\"\"/>", 107, "\"/>", 1},
        {"<a><![ ]]></a>", 104, " ]]></a>", 1},
        {"<a><![CDADOS[x]]></a>", 110, "CDADOS", 1},
        {"<a><![CDATA x]]></a>", 111, " x]]></a>", 1},
        {"<a><![CDATA[x</a>", 112, "<![CDATA[", 1},
        {"<!-- c --><a/>", 113, "<--  c ", 1},
        {"<?xml version=\"1.0\"?><!x><a/>", 108, "<!x><a/>", 1},
        {"<?xml version=\"1.0\"?><!-x--><a/>", 114, "<!-x--><a/>", 1},
        {"<a/>\n<b/>", 108, "<b/>", 2},
        {"<?xml?><?xml?><a/>", 108, "<?xml?><a/>", 1},
        {"<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>", 108,
         "<!DOCTYPE a [<!ENTIT", 1},
        {"<a><?pi?></a>", 108, "<?pi?></a>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const XmlError e = parse_error(c.text);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.data(), c.data);
        EXPECT_EQ(e.line(), c.line);
    }
    EXPECT_STREQ(parse_error("<a>\n<b>\n</c></a>").what(),
                 "XML: Marca difere de esperada: c <> b (Linha 3)");
    EXPECT_EQ(TXmlElement::ErrorMessage(105), "XML: \"=\" esperado");
    EXPECT_EQ(TXmlElement::ErrorMessage(112), "XML: Seção CDATA não foi fechada com \"]]>\"");
    EXPECT_EQ(TXmlElement::ErrorMessage(100), "*** Sem erros de sintaxe ***");
    EXPECT_EQ(TXmlElement::ErrorMessage(115), "Erro desconhecido");
}

// The limits in force, and each limit's check on a small limit of its own.
TEST(XmlModel, LimitsEndTheParseWithAnError) {
    // Limits small enough for short texts to cross. They are handed straight to parse_document,
    // whereas setXmlText applies the limits in force, which are tested further down.
    XmlLimits small;
    small.depth = 3;
    small.nodes = 5;
    small.attributes = 2;
    small.name_bytes = 4;
    small.attribute_bytes = 3;
    small.document_bytes = 30;
    // Each text breaks just one limit, so the message shows which check fired. The first, for
    // example, is four levels deep but has only 4 nodes and 25 bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"<a><b><c><d/></c></b></a>", "mais de 3 níveis"},
        {"<a><b/><b/><b/><b/><b/></a>", "mais de 5 nós"},
        {"<a x=\"1\" y=\"2\" z=\"3\"/>", "mais de 2 atributos"},
        {"<abcde/>", "nome maior que 4 bytes"},
        {"<a v=\"1234\"/>", "valor de v maior que 3 bytes"},
        {"<a>" + std::string(30, ' ') + "</a>", "documento maior que 30 bytes"},
    };
    for (const auto& [text, data] : cases) {
        SCOPED_TRACE(data);
        TXmlElement doc;
        try {
            parse_document(doc, text, small);
            ADD_FAILURE();
        } catch (const XmlError& e) {
            EXPECT_EQ(e.code(), 108);
            EXPECT_EQ(e.data(), data);
        }
    }
    std::string nested;
    // Runs to kMaxDepth inclusive, opening 257 elements, one more than allowed. They need no
    // closing tags, as the depth error comes first.
    for (int i = 0; i <= kMaxDepth; ++i) {
        nested += "<e>";
    }
    EXPECT_EQ(parse_error(nested).data(), "mais de 256 níveis");
    EXPECT_EQ(parse_error("<a>" + std::string(kMaxDocumentBytes, ' ') + "</a>").data(),
              "documento maior que 33554432 bytes");
    EXPECT_EQ(parse_error("<a v=\"" + std::string(kMaxAttributeBytes + 1, 'x') + "\"/>").data(),
              "valor de v maior que 1048576 bytes");
}

TEST(XmlModel, WhatWasReadBeforeAnErrorStays) {
    TXmlElement doc;
    EXPECT_THROW(doc.setXmlText("<a><b x=\"1\"/><c>"), XmlError);
    EXPECT_EQ(doc.Name(), "a");
    // The unclosed "c" counts as a child already, because an element joins its parent before its
    // own content is complete.
    ASSERT_EQ(doc.ChildrenElements().Count(), 2u);
    EXPECT_EQ(doc.ChildrenElements().f_GetItems(0).Attributes().f_GetValues("x"), "1");
    // A NUL or SUB ends the text.
    doc.setXmlText(std::string("<a/>\0<b/>", 9));
    // Reading past the end mark would meet a second root, which is error 108. That no exception
    // leaves these two calls is the check.
    doc.setXmlText("<a/>\x1A<b/>");
}

TEST(XmlModel, CdataNodesAndNamelessElementsRefuseWhatCannotBeWritten) {
    auto cdata = TXmlElement::CreateCData("x");
    EXPECT_THROW(cdata->AppendChild(std::make_unique<TXmlElement>()), XmlError);
    EXPECT_THROW(cdata->AppendAttribute("a", "1"), XmlError);
    try {
        // The sequence would end the section early when written, so it is refused when set. The
        // same goes for "-->" in a comment below.
        cdata->setComment("a ]]> b");
        ADD_FAILURE();
    } catch (const XmlError& e) {
        EXPECT_STREQ(e.what(), "Não é permitida a sequência ]]> nos dados de CDATA");
    }
    EXPECT_THROW(TXmlElement::CreateComent("a --> b", false), XmlError);

    TXmlElement doc("R");
    // Appending a tag without a name is accepted; the error comes only when the document is
    // written.
    doc.AppendChild(TXmlElement::CreateTag());
    try {
        (void)doc.XmlText();
        ADD_FAILURE();
    } catch (const XmlError& e) {
        EXPECT_EQ(e.code(), 108);
        EXPECT_EQ(e.data(), "<Nome??"
                            "?>");
        EXPECT_STREQ(e.what(), "XML nome não definido!");
    }
}

TEST(XmlModel, ChildListOperations) {
    TXmlElement doc("R");
    for (const char* code : {"12", "7", "12", "3"}) {
        auto& child = doc.AddChild("G");
        child.AppendAttribute("Cod", code);
        // The count already includes the new child, so the elements are numbered 1 to 4 in the
        // order of their creation.
        child.AppendAttribute("Ordem", std::to_string(doc.ChildrenElements().Count()));
    }
    auto& kids = doc.ChildrenElements();
    EXPECT_EQ(kids.f_GetItemsByName("X"), nullptr);
    EXPECT_EQ(kids.f_GetItemsByKey("Cod", 7LL), &kids.f_GetItems(1));
    EXPECT_EQ(kids.f_GetItemsByKey("Cod", std::string("3")), &kids.f_GetItems(3));
    kids.f_GetItems(0).AppendAttribute("Real", "2.5");
    kids.f_GetItems(0).AppendAttribute("Sim", "True");
    EXPECT_EQ(kids.f_GetItemsByKey("Real", 2.5), &kids.f_GetItems(0));
    EXPECT_EQ(kids.f_GetItemsByKey("Sim", true), &kids.f_GetItems(0));

    kids.Sort("Cod"); // text order, stable: "12" "12" "3" "7"
    // Collects the creation numbers to show the new order. The two elements with "12" are 1 and 3
    // and keep their order, then come "3", number 4, and "7", number 2.
    std::string order;
    for (const auto& k : kids) {
        order += k->Attributes().f_GetValues("Ordem") + ",";
    }
    EXPECT_EQ(order, "1,3,4,2,");

    // No child has this name yet, so one is added, with its text trimmed.
    kids.p_SetCharacterDataByName("Nota", " texto ");
    EXPECT_EQ(kids.f_GetCharacterDataByName("Nota"), "texto");
    // A null item empties the first "G" in place: the name stays, the attributes go and the count
    // does not change.
    kids.p_SetItemsByName("G", nullptr);
    EXPECT_EQ(kids.f_GetItems(0).Name(), "G");
    EXPECT_TRUE(kids.f_GetItems(0).Attributes().empty());
    EXPECT_EQ(kids.Count(), 5u);

    TXmlElement other("O");
    other.AddChild("A");
    // The children are moved, not copied, which leaves the other list empty. The reference taken
    // earlier still shows the list with its sixth child.
    doc.AppendChildren(other.ChildrenElements());
    EXPECT_TRUE(other.ChildrenElements().empty());
    EXPECT_EQ(kids.Count(), 6u);
}

TEST(XmlModel, AttributeListOperations) {
    TXmlAttributes a;
    a.p_SetValues("x", "1");
    a.p_SetValues("y", "dois três");
    a.p_SetValues("z", "ç;&");
    a.p_SetValues("x", "um");
    // Values are joined by semicolons in URL form, so a semicolon inside a value becomes %3B and
    // cannot be taken for a separator. Setting "x" again has kept its place at the front.
    EXPECT_EQ(a.StrFromValues(), "um;dois+tr%C3%AAs;%C3%A7%3B%26");
    // Renaming moves the attribute to the end, so index 0 becomes index 2.
    a.p_SetNamesByIndex(0, "w");
    EXPECT_EQ(a.f_GetNamesByIndex(2), "w");
    EXPECT_EQ(a.f_GetValuesByIndex(2), "um");
    // An empty value removes the attribute, and asking for an absent one gives "".
    a.p_SetValues("y", "");
    EXPECT_EQ(a.Count(), 2u);
    EXPECT_EQ(a.f_GetValues("y"), "");
}

TEST(XmlModel, ContentReplacesDataAndChildren) {
    TXmlElement doc("R");
    doc.AddChild("velho");
    doc.setContent("novo <a>1</a><b/>");
    EXPECT_EQ(doc.v_Dados, "novo");
    EXPECT_EQ(doc.Content(), "novo<a>1</a><b/>");
    EXPECT_EQ(doc.Name(), "R");
    // A failed call leaves the content as it was, so the two children set above remain. A failed
    // setXmlText, by contrast, keeps the part it had read.
    EXPECT_THROW(doc.setContent("<a>"), XmlError);
    EXPECT_EQ(doc.LastErrorCode(), 109);
    EXPECT_EQ(doc.ChildrenElements().Count(), 2u);
}

TEST(XmlModel, FilesAreWrittenWholeAndReadInAnyByteOrderMark) {
    TempDir dir;
    TXmlElement doc("Lista");
    doc.setIndent(true);
    doc.AddChild("Item").AppendAttribute("Descricao", "Ação");
    const std::string path = dir.file("lista.xml");
    doc.SaveToFile(path);
    // Saving adds one more CRLF after the one that already ends the indented text.
    EXPECT_EQ(test::read_text(path), "<Lista>\r\n <Item Descricao=\"A&#231;&#227;o\"/>\r\n"
                                     "</Lista>\r\n\r\n");
    TXmlElement back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.ChildrenElements().f_GetItems(0).Attributes().f_GetValues("Descricao"), "Ação");

    // The mark FF FE announces UTF-16 with the low byte first, so each character here is followed
    // by a zero byte.
    const char utf16le_bytes[] = "\xFF\xFE<\0a\0 \0v\0=\0\"\0\xE7\0\"\0/\0>\0";
    // The length is given because the text holds zero bytes and would otherwise end at the first;
    // minus 1 drops the literal's own terminator.
    const std::string utf16le(utf16le_bytes, sizeof utf16le_bytes - 1);
    std::istringstream in(utf16le);
    back.LoadFromStream(in);
    EXPECT_EQ(back.Attributes().f_GetValues("v"), "ç");
    EXPECT_THROW(back.LoadFromFile(dir.file("nao-existe.xml")), XmlError);
}

} // namespace
} // namespace qorvex::xml
