# Writes the npm package's module (OUTPUT): the page's core (CORE, mailcode-core.js) and its wrapper (API,
# mailcode-api.js), as they are, made into one ES module that exports what the wrapper makes of the core.
#   cmake -DCORE=... -DAPI=... -DOUTPUT=... -P module.cmake
# The core is a script that gives its factory to CommonJS or AMD when it finds them; here they are
# hidden from it, so that it only defines MailCore.
file(READ ${CORE} core)
file(READ ${API} api)
file(WRITE ${OUTPUT}
  "// mailcode: the mail core (WebAssembly inside) and its wrapper, as one ES module for Node and browsers.\n"
  "// Made from the page's mailcode-core.js and mailcode-api.js by the build; see index.d.ts for what it exports.\n"
  "const MailCore = (() => {\n"
  "  const exports = undefined, module = undefined, define = undefined;\n"
  "${core}\n"
  "  return MailCore;\n"
  "})();\n"
  "${api}\n"
  "const api = mailcodeApi(await MailCore());\n"
  "export const {fields, encode, decode, suggest} = api;\n"
  "export {MailcodeError};\n")
