/*
 * Turns a help document into the files of an HTML Help project, as pairs of name and bytes held in
 * memory; writing them to disk is the caller's work. HtmlHelpProject checks the document first,
 * then adds one TopicPage per topic, the Sitemap under two names, and the project last. Page makes
 * the file name wherever a topic is referred to, so links, contents, index and project agree.
 * Escaped guards text that goes into markup.
 */
#include "htmlhelp.h"

#include <cctype>

namespace {

// The head element is left open: TopicPage adds a title and styles to it, Sitemap closes it at
// once.
constexpr char kHead[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\r\n"
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\r\n";

// Context names are matched in any case: a page is named by the name in lower case.
std::string Page(const std::string& name) {
  std::string page;
  // "LxString" and "lxstring" both give "lxstring.htm". The cast matters because tolower is
  // undefined for a negative char. The result goes into links unescaped, which relies on names of
  // letters, digits, "_" and "." only.
  for (const char c : name) page += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return page + ".htm";
}

std::string Escaped(const std::string& text) {
  std::string out;
  // One pass over the input, so the "&" of an entity just added is not escaped again: a<b gives
  // a&lt;b. Quotes are replaced because Sitemap puts titles inside attribute values.
  for (const char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

// The lines keep their columns, as WinHelp shows them in its fixed-pitch font.
std::string TopicPage(const HelpTopic& topic) {
  std::string out = kHead;
  out += "<title>" + Escaped(topic.title) +
         "</title>\r\n<style type=\"text/css\">\r\n"
         "h1 { font-family: Arial, sans-serif; font-size: 14pt; }\r\n"
         "pre { font-family: \"Courier New\", monospace; font-size: 10pt; }\r\n</style></head>\r\n<body>\r\n"
         "<h1>" +
         Escaped(topic.title) + "</h1>\r\n<pre>\r\n";
  // HTML drops the line break right after <pre>, so the first line starts without a blank one
  // above it.
  for (const HelpLine& line : topic.lines) {
    if (line.jump.empty())
      out += Escaped(line.text);
    else
      out += "<a href=\"" + Page(line.jump) + "\">" + Escaped(line.text) + "</a>";
    out += "\r\n";
  }
  return out + "</pre>\r\n</body></html>\r\n";
}

// The contents and the index: every topic by its title, in the document's order.
std::string Sitemap(const HelpDocument& document) {
  std::string out = kHead;
  out += "</head><body>\r\n<ul>\r\n";
  for (const HelpTopic& topic : document.topics) {
    out += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + Escaped(topic.title) +
           "\"><param name=\"Local\" value=\"" + Page(topic.name) + "\"></object>\r\n";
  }
  return out + "</ul>\r\n</body></html>\r\n";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> HtmlHelpProject(const HelpDocument& document, const std::string& base,
                                                                 const std::string& chmName, std::string* error) {
  // A topic is needed below, where topics[0] gives the default page. An empty result means
  // failure, as success yields at least four files.
  if (document.topics.empty()) return *error = "no topic", std::vector<std::pair<std::string, std::string>>();
  if (document.title.find('"') != std::string::npos) {
    *error = "the title holds a double quote, which an HTML Help project cannot carry";
    return {};
  }
  const std::string first = Page(document.topics[0].name), contents = base + ".hhc", index = base + ".hhk";
  // The text ends inside [FILES] so that the loop below can append one page name per line; a new
  // section must go before it. "Default Window" has to match the name "main" under [WINDOWS].
  std::string project = "[OPTIONS]\r\nCompatibility=1.1 or later\r\nCompiled file=" + chmName +
                        "\r\nContents file=" + contents + "\r\nIndex file=" + index + "\r\nDefault topic=" + first +
                        "\r\nDefault Window=main\r\n"
                        "Display compile progress=No\r\nLanguage=0x409 English (United States)\r\nTitle=" +
                        document.title + "\r\n\r\n[WINDOWS]\r\nmain=\"" + document.title + "\",\"" + contents +
                        "\",\"" + index + "\",\"" + first + "\",\"" + first +
                        "\",,,,,0x23520,,0x387e,,,,,,,,0\r\n\r\n[FILES]\r\n";
  std::vector<std::pair<std::string, std::string>> files;
  for (const HelpTopic& topic : document.topics) {
    files.emplace_back(Page(topic.name), TopicPage(topic));
    project += Page(topic.name) + "\r\n";
  }
  files.emplace_back(contents, Sitemap(document));
  files.emplace_back(index, Sitemap(document));
  files.emplace_back(base + ".hhp", project);
  error->clear();
  return files;
}
