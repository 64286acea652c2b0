# PowerShell completion for zeltcrypt, in Windows PowerShell 5.1 and in
# PowerShell 7: the commands, each command's options, and file names where
# a command takes them. PowerShell looks in no folder for completers, only
# in its profile: add a line that dot-sources this file (completion\ in the
# folder the zip was unpacked to) to $PROFILE, e.g.
#   Add-Content $PROFILE ". 'C:\zeltcrypt\completion\zeltcrypt.ps1'"
Register-ArgumentCompleter -Native -CommandName zeltcrypt, zeltcrypt.exe -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)
    $commands = [ordered]@{
        'encrypt' = 'encrypt one password per line into texts'
        'decrypt' = 'decrypt one text per line into passwords'
        'rekey'   = 're-encrypt texts under a new key text'
        'check'   = 'report whether each text is sound; shows no password'
        'new-key' = "make a fresh key text from the system's random numbers"
        'key-id'  = 'print the fingerprint of the key a key text makes'
        'help'    = "show this help, or a command's"
    }
    $options = @{
        ''        = '--help', '--version'
        'encrypt' = '--help', '--key-file', '-o', '--output', '--in-place', '--any-bytes', '--field', '--format', '--match', '--key-id', '-r', '--recursive', '--include', '--exclude', '--dry-run'
        'decrypt' = '--help', '--key-file', '-o', '--output', '--any-bytes', '--field', '--format', '--match', '--key-id', '-r', '--recursive', '--include', '--exclude'
        'rekey'   = '--help', '--key-file', '--new-key-file', '-o', '--output', '--in-place', '--any-bytes', '--field', '--format', '--match', '--key-id', '--new-key-id', '-r', '--recursive', '--include', '--exclude', '--dry-run'
        'check'   = '--help', '--key-file', '--any-bytes', '--field', '--format', '--match', '--key-id', '-r', '--recursive', '--include', '--exclude', '--report'
        'new-key' = '--help', '-o', '--output', '--force'
        'key-id'  = '--help', '--key-file'
        'help'    = '--help'
    }
    $takesFile = '--key-file', '--new-key-file', '-o', '--output', '-r', '--recursive'
    # Options whose value is no file and none of the candidates below.
    $takesValue = '--field', '--format', '--match', '--key-id', '--new-key-id', '--include', '--exclude', '--report'
    # The words before the one being completed; the first is the program.
    $words = @($commandAst.CommandElements | Where-Object { $_.Extent.EndOffset -lt $cursorPosition } |
        ForEach-Object { $_.ToString() })
    $command = if ($words.Count -gt 1) { $words[1] } else { '' }
    if ($words.Count -gt 1 -and $takesFile -contains $words[-1]) {
        return  # nothing here: PowerShell offers file names
    }
    if ($words.Count -gt 1 -and $takesValue -contains $words[-1]) {
        $values = @{ '--format' = 'ini', 'properties', 'env', 'reg', 'xml', 'json', 'yaml', 'match'
                     '--report' = 'text', 'json' }
        if ($values.Contains($words[-1])) {
            foreach ($value in $values[$words[-1]]) {
                if ($value -like "$wordToComplete*") {
                    [System.Management.Automation.CompletionResult]::new($value, $value, 'ParameterValue', $value)
                }
            }
        }
        return
    }
    if ($command -eq '' -and $wordToComplete -notlike '-*') {
        $candidates = $commands.Keys
    } elseif ($command -eq 'help' -and $wordToComplete -notlike '-*') {
        $candidates = @($commands.Keys | Where-Object { $_ -ne 'help' })
    } elseif ($wordToComplete -like '-*' -and $options.Contains($command)) {
        $candidates = $options[$command]
    } else {
        return  # a file argument
    }
    foreach ($candidate in $candidates) {
        if ($candidate -like "$wordToComplete*") {
            $tip = if ($commands.Contains($candidate)) { $commands[$candidate] } else { $candidate }
            [System.Management.Automation.CompletionResult]::new($candidate, $candidate, 'ParameterValue', $tip)
        }
    }
}
