# Makes the page's service worker: its template with the site's version, a digest of the files
# it keeps, written in.
#
#   cmake -DTEMPLATE=service_worker.js -DSITE=dir -DOUTPUT=dir/service_worker.js \
#     -P service_worker.cmake

set(digests "")
foreach(name IN ITEMS index.html page.css page.js png_file.js gifenc.js hypotrochoid.js
                      hypotrochoid.wasm manifest.webmanifest icon-32.png icon-192.png icon-512.png)
  file(SHA256 "${SITE}/${name}" digest)
  string(APPEND digests "${digest}\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 HYPOTROCHOID_SITE_VERSION)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
