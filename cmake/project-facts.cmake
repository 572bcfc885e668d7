# Who makes huelink and where it lives: the facts every package, the Debian
# copyright file and huelink.exe's version resource state, written once here
# so that they cannot drift apart.
set(huelinkAuthors "huelink developers")
set(huelinkContact "huelink@users.noreply.github.com")
set(huelinkMaintainer "${huelinkAuthors} <${huelinkContact}>")
set(huelinkCopyrightYears 2026)
# As the Debian copyright file's Copyright field reads it, and after
# "Copyright" in the version resource.
set(huelinkCopyright "${huelinkCopyrightYears} ${huelinkAuthors}")
set(huelinkHomepage https://github.com/huelink/huelink)
# The sizes huelink's icon is drawn at: for the desktop's icon theme and
# inside huelink.exe.
set(huelinkIconSizes 16 32 48 64 128 256)
