#pragma once
// A plain HTTP(S) client for the web tests (libcurl): one request, its status, headers and body,
// or the transfer's error when there was no answer.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qvtest {

struct HttpAnswer {
  int status = -1;  // -1: no HTTP answer (refused, cut, TLS failed, timed out)
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string error;
  std::string header(std::string name) const {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct HttpOptions {
  std::vector<std::string> headers;  // "Name: value"
  std::string method = "GET";
  std::string body;
  long timeout_ms = 10000;
  std::string caFile;         // https: trust this CA (file) instead of the system's
  std::string sourceAddress;  // e.g. "127.0.0.2"
};

inline HttpAnswer httpRequest(const std::string& url, const HttpOptions& o = {}) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
  HttpAnswer a;
  CURL* c = curl_easy_init();
  if (!c) return a;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, o.timeout_ms);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  if (!o.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, o.caFile.c_str());
  const std::string iface = "host!" + o.sourceAddress;
  if (!o.sourceAddress.empty()) curl_easy_setopt(c, CURLOPT_INTERFACE, iface.c_str());
  if (o.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, o.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(o.body.size()));
  } else if (o.method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (o.method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, o.method.c_str());
  }
  curl_slist* list = nullptr;
  for (const std::string& h : o.headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  using Sink = size_t (*)(char*, size_t, size_t, void*);
  Sink bodySink = [](char* p, size_t s, size_t n, void* ud) -> size_t {
    static_cast<std::string*>(ud)->append(p, s * n);
    return s * n;
  };
  Sink headerSink = [](char* p, size_t s, size_t n, void* ud) -> size_t {
    std::string line(p, s * n);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
      std::string value = line.substr(colon + 1);
      while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.erase(0, 1);
      while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
      (*static_cast<std::map<std::string, std::string>*>(ud))[name] = value;
    }
    return s * n;
  };
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, bodySink);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &a.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, headerSink);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &a.headers);
  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (rc == CURLE_OK || status > 0) a.status = int(status);
  if (rc != CURLE_OK) a.error = curl_easy_strerror(rc);
  if (a.status <= 0) a.status = -1;
  curl_slist_free_all(list);
  curl_easy_cleanup(c);
  return a;
}

inline std::string basicAuth(const std::string& userColonPassword) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int val = 0, bits = -6;
  for (unsigned char ch : userColonPassword) {
    val = (val << 8) + ch;
    bits += 8;
    while (bits >= 0) {
      out.push_back(t[(val >> bits) & 0x3F]);
      bits -= 6;
    }
  }
  if (bits > -6) out.push_back(t[((val << 8) >> (bits + 8)) & 0x3F]);
  while (out.size() % 4) out.push_back('=');
  return "Authorization: Basic " + out;
}

}  // namespace qvtest
